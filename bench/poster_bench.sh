#!/usr/bin/env bash
# Posters, smooth pictures and MPI, measured side by side in one run:
#  - a gigapixel PNG (40000x26667) of the default view: peak memory, and wall time against the same
#    picture written as BMP to a RAM disk;
#  - --samples 3 against --samples 1 on the same view;
#  - quorrals-render-mpi with 4 ranks of 3 threads against 1 rank of 3 threads on a deep view
#    (2e-22 high, beyond double precision), and whether both files are the same bytes; the peak
#    memory of the largest process of each job (a rank, or mpirun);
#  - the peak memory of a 20000x13334 PNG from 2 ranks of 8 threads against one process of 8
#    threads: a rank streams its strips in the memory of one process, besides MPI's own.
#   bench/poster_bench.sh [BIN_DIR]      (default build/native/bin)
# GIGA=WxH picks another poster size; REPEATS (default 1) the runs of each, the least time kept.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/native/bin}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "GNU time is missing (Debian: time)" >&2; exit 1; }
parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && parent=/dev/shm
work=$(mktemp -d -p "$parent")
trap 'rm -rf "$work"' EXIT
repeats=${REPEATS:-1}
giga=${GIGA:-40000x26667}

# shellcheck source=bench/measure.sh
source "$here/bench/measure.sh"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'; }

read -r png_time png_peak < <(measure "$bin/quorrals-render" --size "$giga" -o "$work/giga.png")
rm -f "$work/giga.png"
read -r bmp_time bmp_peak < <(measure "$bin/quorrals-render" --size "$giga" -o "$work/giga.bmp")
rm -f "$work/giga.bmp"
echo "poster $giga, default view, $(nproc) threads, files in $parent:"
printf '  PNG %7ss  peak %5s MiB\n  BMP %7ss  peak %5s MiB\n  PNG / BMP time %s\n' \
  "$png_time" "$((png_peak / 1024))" "$bmp_time" "$((bmp_peak / 1024))" "$(ratio "$png_time" "$bmp_time")"

smooth=(--view -0.7460,-0.7425,0.1305,0.13283 --detail 2000 --size 2000x1333)
read -r one _ < <(measure "$bin/quorrals-render" "${smooth[@]}" --samples 1 -o "$work/s1.png")
read -r three _ < <(measure "$bin/quorrals-render" "${smooth[@]}" --samples 3 -o "$work/s3.png")
echo "samples, seahorse valley 2000x1333 detail 2000:"
printf '  --samples 1 %7ss\n  --samples 3 %7ss   %s\n' "$one" "$three" "$(ratio "$three" "$one")"

if [ -x "$bin/quorrals-render-mpi" ] && command -v mpirun >/dev/null; then
  mpi=(mpirun --oversubscribe --bind-to none)
  [ "$(id -u)" -eq 0 ] && mpi+=(--allow-run-as-root)
  deep=(--center -0.7436438870371587047521985,0.1318259042053125557739 --radius 1e-22 --detail 50000 --size 800x534 --threads 3)
  read -r single single_peak < <(measure "${mpi[@]}" -n 1 "$bin/quorrals-render-mpi" "${deep[@]}" -o "$work/one.png")
  read -r four four_peak < <(measure "${mpi[@]}" -n 4 "$bin/quorrals-render-mpi" "${deep[@]}" -o "$work/four.png")
  same=different
  cmp -s "$work/one.png" "$work/four.png" && same=identical
  echo "MPI, a view 2e-22 high in seahorse valley, 800x534, detail 50000, 3 threads a rank:"
  printf '  1 rank  %7ss  peak %5s MiB\n  4 ranks %7ss  peak %5s MiB   %s faster, files %s\n' \
    "$single" "$((single_peak / 1024))" "$four" "$((four_peak / 1024))" "$(ratio "$single" "$four")" "$same"
  poster=(--size 20000x13334 --threads 8)
  read -r _ alone_peak < <(measure "$bin/quorrals-render" "${poster[@]}" -o "$work/alone.png")
  read -r _ ranks_peak < <(measure "${mpi[@]}" -n 2 "$bin/quorrals-render-mpi" "${poster[@]}" -o "$work/ranks.png")
  read -r _ small_peak < <(measure "${mpi[@]}" -n 2 "$bin/quorrals-render-mpi" --size 200x133 --threads 8 -o "$work/small.png")
  rm -f "$work/alone.png" "$work/ranks.png" "$work/small.png"
  echo "MPI poster 20000x13334, default view, 8 threads a process:"
  printf '  1 process  peak %5s MiB\n  2 ranks    peak %5s MiB (%s MiB for a 200x133 picture)\n' \
    "$((alone_peak / 1024))" "$((ranks_peak / 1024))" "$((small_peak / 1024))"
fi
