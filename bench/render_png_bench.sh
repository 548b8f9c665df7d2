#!/usr/bin/env bash
# The renderer writing pictures: wall time with one thread and with all, and the peak memory of a
# large PNG, measured side by side in one run (GNU time for the memory).
#   bench/render_png_bench.sh [RENDERER [BASELINE_RENDERER]]
# RENDERER defaults to build/native/bin/quorrals-render; a BASELINE_RENDERER (another build of the
# program) is measured the same way beside it. THREADS (default: the processors) sets the many.
# The pictures go to FOLDER, by default a folder in /dev/shm, so that the disk's own flush (the
# renderer syncs each file before renaming it) does not hide the renderer's time.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
renderers=("${1:-$here/build/native/bin/quorrals-render}")
[ $# -ge 2 ] && renderers+=("$2")
threads=${THREADS:-$(nproc)}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "GNU time is missing (Debian: time)" >&2; exit 1; }

parent=${FOLDER:-}
if [ -z "$parent" ]; then
  parent=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && parent=/dev/shm
fi
work=$(mktemp -d -p "$parent")
trap 'rm -rf "$work"' EXIT

repeats=${REPEATS:-3}

# shellcheck source=bench/measure.sh
source "$here/bench/measure.sh"

# The first processor for the single-thread runs, so that they do not wander.
one_core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
speed_view=(--size 4000x2667)
memory_view=(--size 12000x8000)

printf '%-9s %-7s %9s %11s %7s %16s\n' renderer format "1 thread" "$threads threads" ratio "peak 12000x8000"
names=(tested baseline)
for index in "${!renderers[@]}"; do
  renderer=${renderers[$index]}
  for format in png bmp; do
    read -r one _ < <(measure taskset -c "$one_core" "$renderer" "${speed_view[@]}" --threads 1 -o "$work/speed.$format")
    read -r many _ < <(measure "$renderer" "${speed_view[@]}" --threads "$threads" -o "$work/speed.$format")
    read -r _ peak < <(measure "$renderer" "${memory_view[@]}" --threads "$threads" -o "$work/memory.$format")
    ratio=$(awk -v a="$one" -v b="$many" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }')
    printf '%-9s %-7s %8ss %10ss %7s %12s MiB\n' "${names[$index]}" "$format" "$one" "$many" "$ratio" "$((peak / 1024))"
    rm -f "$work"/*."$format"
  done
done
echo "(least of $repeats runs each; default view; 4000x2667 for the times, 12000x8000 for the memory; $(nproc) processors; files in $parent)"
