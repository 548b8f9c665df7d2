#!/usr/bin/env bash
# The renderer writing pictures: wall time with one thread and with all, and the peak memory of a
# large PNG, measured side by side in one run (GNU time for the memory).
#   bench/render_png_bench.sh [RENDERER [BASELINE_RENDERER]]
# RENDERER defaults to build/native/bin/quorrals-render; a BASELINE_RENDERER (another build of the
# program) is measured the same way beside it. THREADS (default: the processors) sets the many.
# The one-thread and the many-thread runs alternate, REPEATS times (default 5), so that a change in
# the machine's load falls on both; each time is given as the least and the median of its runs,
# with the load average before and after.
# The pictures go to FOLDER, by default a folder in /dev/shm, so that the disk's own flush (the
# renderer syncs each file before renaming it) does not hide the renderer's time.
set -euo pipefail
export LC_NUMERIC=C

here=$(cd "$(dirname "$0")/.." && pwd)
renderers=("${1:-$here/build/native/bin/quorrals-render}")
[ $# -ge 2 ] && renderers+=("$2")
threads=${THREADS:-$(nproc)}
repeats=${REPEATS:-5}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "GNU time is missing (Debian: time)" >&2; exit 1; }

parent=${FOLDER:-}
if [ -z "$parent" ]; then
  parent=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && parent=/dev/shm
fi
work=$(mktemp -d -p "$parent")
trap 'rm -rf "$work"' EXIT

# The first processor for the single-thread runs, so that they do not wander.
one_core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
speed_view=(--size 4000x2667)
memory_view=(--size 12000x8000)

# timed FILE COMMAND...: appends the seconds of one run to FILE, read from the shell's own clock
# (a clock program run before and after would add its own start, about 2 ms, to every run); ends
# the script when the run fails.
timed() {
  local file=$1 start end
  shift
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/err.txt" || {
    echo "failed: $* ($(cat "$work/err.txt"))" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }' >>"$file"
}

# peak FILE COMMAND...: appends the peak resident kilobytes of one run to FILE (GNU time).
peak() {
  local file=$1
  shift
  "$timer" -f '%M' -o "$work/memory.txt" "$@" >/dev/null 2>"$work/err.txt" || {
    echo "failed: $* ($(cat "$work/err.txt"))" >&2
    exit 1
  }
  cat "$work/memory.txt" >>"$file"
}

# least_and_median FILE COLUMN: "LEAST MEDIAN" of that column.
least_and_median() {
  sort -n -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { printf "%s %s\n", v[1], v[int((NR + 1) / 2)] }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# shellcheck source=bench/processors.sh
source "$here/bench/processors.sh"

# capacity RENDERER ALONE: THREADS one-thread PNG renders of the speed picture started together,
# each on a processor of its own, against ALONE seconds for one by itself. The sum over them of
# ALONE / their time is how many processors' worth of work the machine does with every one busy
# (shared caches, memory and clock, and on a virtual machine the host's other guests): the most
# the many-thread render can gain. Prints that sum for each of REPEATS rounds, and their median.
capacity() {
  local renderer=$1 alone=$2 round p
  : >"$work/capacity"
  for round in $(seq 1 "$repeats"); do
    for p in $(processors | head -n "$threads"); do
      (
        start=$EPOCHREALTIME
        taskset -c "$p" "$renderer" "${speed_view[@]}" --threads 1 -o "$work/capacity-$p.png" >/dev/null 2>&1
        end=$EPOCHREALTIME
        awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }' >"$work/capacity-$p.time"
      ) &
    done
    wait
    cat "$work"/capacity-*.time | awk -v alone="$alone" '{ sum += alone / $1 } END { printf "%.2f\n", sum }' >>"$work/capacity"
    rm -f "$work"/capacity-*
  done
  sort -n "$work/capacity" | awk -v n="$threads" -v alone="$alone" '{ v[NR] = $1 }
    END { printf "capacity: %d one-thread renders at once, against %.3f s alone: each round the work of", n, alone
          for (i = 1; i <= NR; ++i) printf " %.1f", v[i]
          printf " processors alone (median %.1f), the most %d threads can gain\n", v[int((NR + 1) / 2)], n }'
}

printf '%-9s %-7s %17s %17s %13s %16s\n' renderer format "1 thread" "$threads threads" ratio "peak 12000x8000"
printf '%-9s %-7s %17s %17s %13s %16s\n' "" "" "least  median" "least  median" "least median" "median"
load_before=$(load)
names=(tested baseline)
for index in "${!renderers[@]}"; do
  renderer=${renderers[$index]}
  for format in png bmp; do
    : >"$work/one" && : >"$work/many" && : >"$work/memory"
    for _ in $(seq 1 "$repeats"); do
      timed "$work/one" taskset -c "$one_core" "$renderer" "${speed_view[@]}" --threads 1 -o "$work/speed.$format"
      timed "$work/many" "$renderer" "${speed_view[@]}" --threads "$threads" -o "$work/speed.$format"
    done
    for _ in $(seq 1 "$repeats"); do
      peak "$work/memory" "$renderer" "${memory_view[@]}" --threads "$threads" -o "$work/memory.$format"
    done
    read -r one_least one_median < <(least_and_median "$work/one" 1)
    [ "$index" = 0 ] && [ "$format" = png ] && png_alone=$one_median
    read -r many_least many_median < <(least_and_median "$work/many" 1)
    read -r _ peak_kb < <(least_and_median "$work/memory" 1)
    ratios=$(awk -v a="$one_least" -v b="$many_least" -v c="$one_median" -v d="$many_median" \
      'BEGIN { printf "%.1fx %.1fx", (b > 0 ? a / b : 0), (d > 0 ? c / d : 0) }')
    printf '%-9s %-7s %7ss %7ss %7ss %7ss %13s %12s MiB\n' "${names[$index]}" "$format" "$one_least" "$one_median" \
      "$many_least" "$many_median" "$ratios" "$((peak_kb / 1024))"
    rm -f "$work"/*."$format"
  done
done
capacity "${renderers[0]}" "$png_alone"
echo "($repeats runs each, one thread and $threads threads alternating; default view; 4000x2667 for the times," \
  "12000x8000 for the memory; $(nproc) processors; load average $load_before before, $(load) after;" \
  "files in $parent)"
