#!/usr/bin/env bash
# One core from outside, colouring and file included: quorrals-render --threads 1 with the fastest
# kernel against --kernel scalar, each view pinned to the processor idlest just before it, on the
# benchmark's default, deep and Julia views, writing the file to a RAM disk. Each figure is the least of REPEATS runs (5 by default), the two
# taken in turns. The scalar kernel cuts periodic orbits short; for the plain loop with plain
# colouring, name a build without that (an older one) as PLAIN_RENDERER.
#   bench/end_to_end_bench.sh [RENDERER [PLAIN_RENDERER]]     (default build/native/bin/quorrals-render)
# SCALE (default 2) multiplies the views' sizes, so that the program's start counts for little;
# FORMAT (png or bmp, default png) picks the file.
set -euo pipefail
export LC_NUMERIC=C

here=$(cd "$(dirname "$0")/.." && pwd)
renderer=${1:-$here/build/native/bin/quorrals-render}
plain_renderer=${2:-$renderer}
repeats=${REPEATS:-5}
scale=${SCALE:-2}
format=${FORMAT:-png}
parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && parent=/dev/shm
work=$(mktemp -d -p "$parent")
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/processors.sh
source "$here/bench/processors.sh"
allowed=$(processors | tr '\n' ',' | sed 's/,$//')
fastest=$("$renderer" --help | sed -n 's/.*(default here: \([a-z0-9]*\)).*/\1/p')

declare -A views=(
  [default]="--size $((600 * scale))x$((400 * scale)) --detail 200"
  [deep]="--view -0.743658887,-0.743628887,0.131815904,0.131835904 --size $((300 * scale))x$((200 * scale)) --detail 20000"
  [julia]="--julia --constant -0.8,0.156 --view -1.5,1.5,-1,1 --size $((600 * scale))x$((400 * scale)) --detail 500"
)

# seconds RENDERER KERNEL ARGS...: one run's wall time, read from the shell's own clock: a clock
# program run before and after would add its own start, about 2 ms, to every run.
seconds() {
  local program=$1 kernel=$2
  shift 2
  local start end
  start=$EPOCHREALTIME
  "$program" --threads 1 --kernel "$kernel" "$@" -o "$work/picture.$format" >/dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
least() { sort -g | head -n 1; }

printf '%-8s %10s %10s %8s %10s\n' view scalar "$fastest" ratio processor
for view in default deep julia; do
  read -r -a args <<<"${views[$view]}"
  # Each view on the processor idlest just before it, the script and every renderer it starts.
  taskset -pc "$allowed" $$ >/dev/null
  core=$(idlest_core)
  taskset -pc "$core" $$ >/dev/null
  plain=() fast=()
  for _ in $(seq 1 "$repeats"); do
    plain+=("$(seconds "$plain_renderer" scalar "${args[@]}")")
    fast+=("$(seconds "$renderer" "$fastest" "${args[@]}")")
  done
  a=$(printf '%s\n' "${plain[@]}" | least)
  b=$(printf '%s\n' "${fast[@]}" | least)
  printf '%-8s %9ss %9ss %7sx %10s\n' "$view" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')" "$core"
done
echo "(scalar: $plain_renderer; one thread on the processor named, $format files in $parent, least of $repeats runs, sizes x$scale; load $(cut -d' ' -f1-3 /proc/loadavg))"
