#!/usr/bin/env bash
# The deep mode's memory by detail: the peak resident memory of one process making the plan of a
# view 1e-100 deep (60x40, so that the plan is nearly all of it), in the Mandelbrot and the Julia
# form, and the peak of four MPI ranks on this machine together (the sum of their proportional
# set sizes), which share one plan.
#   bench/deep_memory.sh [BIN_DIR]     (default build/native/bin)
# DETAILS lists the details (default "1048576 4194304 16777216"); MPI_DETAIL the ranks' (4194304).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/native/bin}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "GNU time is missing (Debian: time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repeats=1
# shellcheck source=bench/measure.sh
source "$here/bench/measure.sh"

view=(--size 60x40 --center 0,1 --radius 1e-100 --threads 1)
printf '%-10s %22s %22s\n' detail "Mandelbrot form" "Julia form (0, 1)"
for detail in ${DETAILS:-1048576 4194304 16777216}; do
  read -r m_time m_peak < <(measure "$bin/quorrals-render" "${view[@]}" --detail "$detail" -o "$work/m.png")
  read -r j_time j_peak < <(measure "$bin/quorrals-render" "${view[@]}" --detail "$detail" --julia --constant 0,1 -o "$work/j.png")
  printf '%-10s %11d MiB %6.1f s %11d MiB %6.1f s\n' "$detail" $((m_peak / 1024)) "$m_time" $((j_peak / 1024)) "$j_time"
done

# Four ranks: the sum of their shares of the memory they touch, sampled every 0.1 s.
if [ -x "$bin/quorrals-render-mpi" ] && command -v mpirun >/dev/null; then
  mpi=(mpirun --oversubscribe -n 4)
  [ "$(id -u)" -eq 0 ] && mpi+=(--allow-run-as-root)
  "${mpi[@]}" "$bin/quorrals-render-mpi" "${view[@]}" --detail "${MPI_DETAIL:-4194304}" --julia --constant 0,1 \
    -o "$work/ranks.png" >/dev/null 2>&1 &
  job=$!
  peak=0
  while kill -0 "$job" 2>/dev/null; do
    sum=0
    for pid in $(pgrep -f "$bin/quorrals-render-mpi" || true); do
      kb=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
      sum=$((sum + ${kb:-0}))
    done
    [ "$sum" -gt "$peak" ] && peak=$sum
    sleep 0.1
  done
  wait "$job"
  echo "4 MPI ranks, Julia form, detail ${MPI_DETAIL:-4194304}: $((peak / 1024)) MiB together"
fi
