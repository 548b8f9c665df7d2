#!/usr/bin/env bash
# Every speed figure of the project in one run, side by side: the kernels against the scalar loop
# and the comparison loop, the natural logarithm against the runtime's, the deep mode's loop,
# skipping and reference orbit, one core end to end, the renderer writing PNG with one thread and
# with all, posters, samples and MPI, movies beyond double precision, the explorer in a browser,
# and the explorer under Wine with one thread and with all.
#   bench/speed.sh        (after ./test.sh, or the native and windows presets built)
# Takes about four minutes; every part prints the machine's load or its conditions with it.
# Besides printing them, it writes the parts' outputs to docs/benchmarks.md (BENCH_PAGE=FILE for
# another page) under a header that names the machine and the date; the page is replaced only once
# every part has run.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$here/build/native/bin
core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
page=${BENCH_PAGE:-$here/docs/benchmarks.md}
started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
count=0

# part TITLE COMMAND...: runs the command, its output printed as it comes and kept for the page.
part() {
  local title=$1
  shift
  count=$((count + 1))
  [ "$count" -gt 1 ] && echo
  echo "== $title"
  echo "$title" >"$parts/$count.title"
  "$@" | tee "$parts/$count.out"
  local status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] || echo "(this part failed with exit code $status)" | tee -a "$parts/$count.out"
}

kernels() {
  taskset -c "$core" "$bin/quorrals-bench" --benchmark_filter=Kernel --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null | sed -n '/^Useful/,$p'
}
natural_log() {
  taskset -c "$core" "$bin/quorrals-log-bench" --benchmark_filter='std_log|NaturalLog' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null | grep -E '_median '
}
deep() { taskset -c "$core" "$bin/quorrals-deep-bench"; }
# PLAIN_RENDERER: a build whose scalar kernel is the plain loop (one from before periodic orbits
# were cut short), to compare with.
end_to_end() { "$here/bench/end_to_end_bench.sh" "$bin/quorrals-render" "${PLAIN_RENDERER:-$bin/quorrals-render}"; }
pictures() { "$here/bench/render_png_bench.sh" "$bin/quorrals-render"; }
posters() { "$here/bench/poster_bench.sh" "$bin"; }
deep_movies() { "$here/bench/deep_movie_bench.sh" "$bin/quorrals-render"; }
browser() { "$here/bench/serve_bench.sh" "$bin"; }
explorer() { "$here/bench/explorer_threads.sh" "$here/build/windows" 3; }

# The machine, from /proc: the processor's model, its processors and cores, and the memory.
machine() {
  local model family number processors cores memory guest=""
  model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  number=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  processors=$(grep -c '^processor' /proc/cpuinfo)
  # Cores: the distinct pairs of physical package and core, where the system names them.
  cores=$(awk -F': ' '/^physical id/ { p = $2 } /^core id/ { seen[p " " $2] = 1 } END { print length(seen) }' /proc/cpuinfo)
  [ "${cores:-0}" -gt 0 ] || cores=$processors
  memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
  grep -qw hypervisor /proc/cpuinfo && guest=", a virtual machine"
  echo "${model:-unknown processor} (family ${family:-?}, model ${number:-?}), $processors processors on $cores cores," \
    "$memory of memory$guest"
}

# The page: the header, then each part's output in a code block.
write_page() {
  local commit n title
  if commit=$(git -C "$here" rev-parse --short HEAD 2>/dev/null); then
    git -C "$here" diff --quiet HEAD 2>/dev/null || commit="$commit with uncommitted changes"
  else
    commit="unknown"
  fi
  {
    echo "# Benchmarks"
    echo
    echo "Written by \`bench/speed.sh\` on $started, on commit $commit."
    echo
    echo "Machine: $(machine)."
    echo "Load average at the start: $load_before; at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "Each section is one part's output as the script printed it. What the parts measure, and how"
    echo "to run one alone: [measuring](measuring.md). Earlier figures: [benchmark history](benchmark-history.md)."
    echo "Compare figures of one run only."
    for n in $(seq 1 "$count"); do
      echo
      title=$(cat "$parts/$n.title")
      echo "## ${title^}"
      echo
      echo '```'
      cat "$parts/$n.out"
      echo '```'
    done
  } >"$parts/page.md"
  mkdir -p "$(dirname "$page")" && cp "$parts/page.md" "$page.tmp" && mv "$page.tmp" "$page"
}

part "the kernels, one core (useful iterations a second)" kernels
part "the natural logarithm against the runtime's, one core (medians of 5)" natural_log
part "the deep mode, one core" deep
part "one core end to end" end_to_end
part "the renderer writing pictures" pictures
part "posters, samples and MPI" posters
part "zoom movies beyond double precision" deep_movies
part "the explorer in a browser against the renderer" browser
part "the explorer under Wine" explorer
write_page
echo
echo "written: $page"
