#!/usr/bin/env bash
# The renderer writing pictures: wall time with one thread and with all, and the peak memory of a
# large PNG, measured side by side in one run (GNU time for the memory).
#   bench/render_png_bench.sh [RENDERER [BASELINE_RENDERER]] 
# RENDERER defaults to build/native/bin/quorrals-render; a BASELINE_RENDERER (another build of the
# program) is measured the same way beside it. THREADS (default: the processors) sets the many.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
renderers=("${1:-$here/build/native/bin/quorrals-render}")
[ $# -ge 2 ] && renderers+=("$2")
threads=${THREADS:-$(nproc)}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "GNU time is missing (Debian: time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seconds and peak resident kilobytes of one run: "SECONDS KB"
measure() {
  "$timer" -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || {
    echo "failed: $* ($(cat "$work/err.txt"))" >&2
    exit 1
  }
  cat "$work/time.txt"
}

# The first processor for the single-thread runs, so that they do not wander.
one_core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
speed_view=(--size 4000x2667)
memory_view=(--size 12000x8000)

printf '%-14s %-8s %10s %10s %9s %12s\n' renderer format "1 thread" "$threads threads" ratio "peak 12000x8000"
for renderer in "${renderers[@]}"; do
  for format in png bmp; do
    read -r one _ < <(measure taskset -c "$one_core" "$renderer" "${speed_view[@]}" --threads 1 -o "$work/speed.$format")
    read -r many _ < <(measure "$renderer" "${speed_view[@]}" --threads "$threads" -o "$work/speed.$format")
    read -r _ peak < <(measure "$renderer" "${memory_view[@]}" --threads "$threads" -o "$work/memory.$format")
    ratio=$(awk -v a="$one" -v b="$many" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }')
    printf '%-14s %-8s %9ss %9ss %9s %10s MiB\n' "$(basename "$(dirname "$(dirname "$renderer")")")" "$format" \
      "$one" "$many" "$ratio" "$((peak / 1024))"
    rm -f "$work"/*."$format"
  done
done
echo "(4000x2667 default view for the times, 12000x8000 for the memory; $(nproc) processors)"
