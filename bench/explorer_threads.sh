#!/usr/bin/env bash
# The explorer's picture time with one thread and with every processor, under Wine in a virtual
# display, measured side by side: the two runs alternate, ROUNDS times each, the one-thread run
# pinned to the core idlest just before it. Prints each run, the machine's load before and after,
# and the ratio of the medians (and of the best rounds) against the goal of 0.7 N on N processors,
# for the whole refresh and for the computation alone.
#   bench/explorer_threads.sh [BUILD_DIR [ROUNDS [SIZE [DETAIL]]]]   (defaults build/windows 3 2000 200)
# MORE_THREADS="2 4 8" adds runs with those counts to every round, reported against one thread.
# COMPARE_WITH=EXE adds the same two runs of another build's explorer_threads_bench.exe to every
# round (say, one kept from before a change), reported the same way, for figures side by side.
# Each run also reports two fixed costs of a picture: its two titles, and one whole upload.
# Needs the windows preset built (explorer_threads_bench.exe).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${1:-$here/../build/windows}
rounds=${2:-3}
size=${3:-2000}
detail=${4:-200}
bench="$build_dir/bin/explorer_threads_bench.exe"
[ -f "$bench" ] || { echo "explorer_threads.sh: $bench is missing: build the windows preset" >&2; exit 1; }

if [ "${QUORRALS_BENCH_INSIDE:-0}" != 1 ]; then
  export QUORRALS_BENCH_INSIDE=1
  QUORRALS_WINE_ENV_ONLY=1 exec "$here/../tests/win/run-wine-tests.sh" "$build_dir" \
    bash "${BASH_SOURCE[0]}" "$build_dir" "$rounds" "$size" "$detail"
fi

processors=$(nproc)

# shellcheck source=bench/processors.sh
source "$here/processors.sh"
echo "processors: $processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# median_of FILE COLUMN, least_of FILE COLUMN: the middle one and the smallest of the values in
# that column of FILE's lines.
median_of() { awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least_of() { awk -v c="$2" '{ print $c }' "$1" | sort -n | head -n 1; }

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
one=$results/one all=$results/all
compare=${COMPARE_WITH:-}
# run_pair EXE ONE ALL: the one-thread run, pinned, and the run on every processor.
run_pair() {
  local core
  core=$(idlest_core)
  echo -n "core $core: "
  QUORRALS_THREADS=1 taskset -c "$core" wine "$1" "$size" "$detail" </dev/null | tr -d '\r' | tee -a "$2"
  wine "$1" "$size" "$detail" </dev/null | tr -d '\r' | tee -a "$3"
}
for _ in $(seq 1 "$rounds"); do
  [ -z "$compare" ] || { echo -n "compared: "; run_pair "$compare" "$results/cone" "$results/call"; }
  run_pair "$bench" "$one" "$all"
  for count in ${MORE_THREADS:-}; do
    QUORRALS_THREADS=$count wine "$bench" "$size" "$detail" </dev/null | tr -d '\r' | tee -a "$results/$count"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

threads=$(awk '{ print $2; exit }' "$all")
# report WHAT COLUMN [ONE ALL]: the medians of the rounds, and their best (the least disturbed by
# the machine's other programs).
report() {
  local one=${3:-$one} all=${4:-$all}
  awk -v what="$1" -v one="$(median_of "$one" "$2")" -v all="$(median_of "$all" "$2")" \
      -v best_one="$(least_of "$one" "$2")" -v best_all="$(least_of "$all" "$2")" -v n="$threads" 'BEGIN {
    printf "%s: %.1f ms on 1 thread, %.1f ms on %d threads: %.2f times faster (%.2f N; goal 0.7 N = %.1f);" \
           " best rounds %.1f and %.1f ms: %.2f times (%.2f N)\n",
           what, one, all, n, one / all, one / all / n, 0.7 * n, best_one, best_all, best_one / best_all,
           best_one / best_all / n
  }'
}
if [ -n "$compare" ]; then
  report "compared: RefreshImage (buffer, computation, upload)" 10 "$results/cone" "$results/call"
  report "compared: computation alone" 12 "$results/cone" "$results/call"
fi
report "RefreshImage (buffer, computation, upload)" 10
report "computation alone" 12
for file in one all; do
  awk -v f="$file" '{ t += $16; u += $18; n++ } END { if (n) printf "fixed costs on %s: titles %.2f ms, whole upload %.2f ms (means)\n", (f == "one" ? "1 thread" : "all threads"), t / n, u / n }' "$results/$file"
done
for count in ${MORE_THREADS:-}; do
  awk -v one="$(median_of "$one" 10)" -v some="$(median_of "$results/$count" 10)" -v n="$count" \
    'BEGIN { printf "RefreshImage on %d threads: %.1f ms, %.2f times faster than on 1 (%.2f N)\n", n, some, one / some, one / some / n }'
done
