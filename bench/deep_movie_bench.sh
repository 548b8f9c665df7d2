#!/usr/bin/env bash
# Zoom movies beyond double precision: the README's movie to 1e-1000 (wall time and peak memory),
# and a 600-frame movie to 1e-300 against the sum of its frames rendered alone as stills of the
# views the movie names, with the reference orbits' share of those stills.
#   bench/deep_movie_bench.sh RENDERER
set -uo pipefail
render=${1:?usage: deep_movie_bench.sh RENDERER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"

start_view=-1.7777777777777777,1.7777777777777777,0,2
/usr/bin/time -f '%e s, %M KiB peak' -o "$work/time" "$render" --movie "$work/to-1e-1000" --view "$start_view" \
  --center 0,1 --radius 1e-1000 --detail 5000 --frames 300 --size 640x360 >/dev/null 2>&1
echo "movie to 1e-1000, 300 frames at 640x360 (the README's): $(cat "$work/time")"

movie=(--view "$start_view" --center 0,1 --radius 1e-300 --detail 5000 --frames 600 --size 640x360)
start=$EPOCHREALTIME
"$render" --movie "$work/to-1e-300" "${movie[@]}" --verbose 2>"$work/views" >/dev/null
end=$EPOCHREALTIME
movie_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

# Each frame alone, as the still of the view the movie printed for it.
stills=0
orbits=0
while read -r _ _ _ centre _ radius _ reference; do
  start=$EPOCHREALTIME
  line=$("$render" --center "$centre" --radius "$radius" ${reference:+--reference "$reference"} --detail 5000 \
    --size 640x360 --verbose -o "$work/still.png" 2>&1)
  end=$EPOCHREALTIME
  stills=$(awk -v s="$stills" -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", s + b - a }')
  orbit=$(sed -n 's/.* in \([0-9.]*\) s$/\1/p' <<<"$line")
  orbits=$(awk -v s="$orbits" -v o="${orbit:-0}" 'BEGIN { printf "%.6f", s + o }')
done < <(grep -- '--center' "$work/views")
movie_orbit=$(sed -n 's/.*deep frames: mode: deep.* in \([0-9.]*\) s$/\1/p' "$work/views")
awk -v m="$movie_seconds" -v s="$stills" -v o="$orbits" -v mo="${movie_orbit:-0}" 'BEGIN {
  printf "movie to 1e-300, 600 frames at 640x360: %.2f s; its frames alone as stills: %.2f s (movie / stills %.2f)\n", m, s, m / s
  printf "reference orbits: %.3f s once in the movie, %.1f%% of its time; %.2f s in the stills, %.1f%% of theirs\n", mo, 100 * mo / m, o, 100 * o / s
}'
