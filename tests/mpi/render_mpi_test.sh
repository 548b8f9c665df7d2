#!/usr/bin/env bash
# quorrals-render-mpi against quorrals-render: the same files byte for byte from four ranks, frames
# shared out and resumed, and a failing rank or a bad path that leaves no file behind.
#   render_mpi_test.sh BIN_DIR SCRATCH_DIR
set -uo pipefail
bin=$1
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1

mpi=(mpirun --oversubscribe -n 4)
# Open MPI refuses to run as root unless told; the tests run as root on the build machines.
[ "$(id -u)" -eq 0 ] && mpi+=(--allow-run-as-root)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

view=(--view -0.7460,-0.7425,0.1305,0.13283 --detail 2000)
"$bin/quorrals-render" "${view[@]}" --size 301x203 --samples 2 -o alone.png
"${mpi[@]}" "$bin/quorrals-render-mpi" "${view[@]}" --size 301x203 --samples 2 --threads 2 -o ranks.png ||
  fail "the PNG run failed"
cmp -s alone.png ranks.png || fail "the ranks' PNG differs from the single process's"
"$bin/quorrals-render" --size 257x3001 -o alone.bmp
"${mpi[@]}" "$bin/quorrals-render-mpi" --size 257x3001 --threads 2 -o ranks.bmp || fail "the BMP run failed"
cmp -s alone.bmp ranks.bmp || fail "the ranks' BMP differs from the single process's"
# Fewer strips than ranks: ranks 2 and 3 have none to send.
"$bin/quorrals-render" --size 3x2 -o alone-tiny.png
"${mpi[@]}" "$bin/quorrals-render-mpi" --size 3x2 --threads 2 -o ranks-tiny.png || fail "the tiny PNG run failed"
cmp -s alone-tiny.png ranks-tiny.png || fail "the ranks' tiny PNG differs from the single process's"
# Rows longer than a strip: each row's pieces shared out over the ranks.
for wide in wide.png wide.bmp; do
  "$bin/quorrals-render" --size 300001x3 --detail 50 -o "alone-$wide"
  "${mpi[@]}" "$bin/quorrals-render-mpi" --size 300001x3 --detail 50 --threads 1 -o "ranks-$wide" || fail "the $wide run failed"
  cmp -s "alone-$wide" "ranks-$wide" || fail "the ranks' $wide differs from the single process's"
done

# A view beyond double precision: every rank iterates against its own copy of the reference orbit.
deep=(--center 0,1 --radius 1e-100 --detail 3000 --size 120x80)
"$bin/quorrals-render" "${deep[@]}" -o alone-deep.png
"${mpi[@]}" "$bin/quorrals-render-mpi" "${deep[@]}" --threads 1 -o ranks-deep.png || fail "the deep run failed"
cmp -s alone-deep.png ranks-deep.png || fail "the ranks' deep PNG differs from the single process's"

# A movie: every frame once, equal to the single process's, and a second run renders only what is missing.
movie=(--to -0.7460,-0.7425,0.1305,0.13283 --frames 9 --size 64x40)
"$bin/quorrals-render" --movie alone "${movie[@]}" 2>/dev/null
"${mpi[@]}" "$bin/quorrals-render-mpi" --movie ranks "${movie[@]}" --threads 1 2>/dev/null || fail "the movie run failed"
for frame in alone/frame-*.png; do
  cmp -s "$frame" "ranks/${frame#alone/}" || fail "movie frame ${frame#alone/} differs"
done
# A run stopped before its video: two frames and the video missing.
rm -f ranks/frame-000004.png ranks/frame-000007.png ranks/movie.mp4
"${mpi[@]}" "$bin/quorrals-render-mpi" --movie ranks "${movie[@]}" --threads 1 2>resumed.txt || fail "the resumed movie failed"
grep -q "7 of them from an earlier run" resumed.txt || fail "the resumed movie did not reuse 7 frames: $(cat resumed.txt)"
cmp -s alone/frame-000007.png ranks/frame-000007.png || fail "the resumed frame differs"

# A bad command line: exit code 2 and one line of ours, from rank 0 alone.
"${mpi[@]}" "$bin/quorrals-render-mpi" -o x.jpg 2>usage.txt
code=$?
[ "$code" -eq 2 ] || fail "a bad command line gave exit code $code"
[ "$(grep -c '^quorrals-render: ' usage.txt)" -eq 1 ] || fail "a bad command line gave: $(cat usage.txt)"

# A path that cannot be written: the job fails with the reason, and nothing is left.
"${mpi[@]}" "$bin/quorrals-render-mpi" --size 100x100 -o missing/x.png 2>unwritable.txt &&
  fail "writing into a missing folder succeeded"
grep -q "^quorrals-render: cannot write 'missing/x.png'" unwritable.txt || fail "no reason given: $(cat unwritable.txt)"

# A rank that dies in the middle of a picture ends the job; rank 0 removes its temporary file.
"${mpi[@]}" "$bin/quorrals-render-mpi" --size 2000x2000 --detail 200000 --view -0.75,-0.74,0.1,0.11 --threads 1 \
  -o killed.png >/dev/null 2>&1 &
job=$!
victim=""
for _ in $(seq 1 600); do
  for pid in $(pgrep -f "$bin/quorrals-render-mpi .*killed.png"); do
    rank=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^OMPI_COMM_WORLD_RANK=//p')
    [ "$rank" = 2 ] && victim=$pid
  done
  # Rank 0 writes its file from its start (one without a name yet where the system has them).
  [ -n "$victim" ] && { ls killed.png.*.tmp >/dev/null 2>&1 || { ls -l /proc/*/fd 2>/dev/null || true; } | grep -q "$(pwd)/#"; } && break
  sleep 0.1
done
if [ -n "$victim" ]; then
  kill -KILL "$victim"
  wait "$job" && fail "the job with a killed rank succeeded"
  ls killed.png* >/dev/null 2>&1 && fail "a killed rank left $(ls killed.png*)"
else
  fail "rank 2 of the long job never showed up with its file"
  kill "$job"
  wait "$job"
fi

# The launcher killed in the middle of a picture: no rank leaves a file, or puts the picture in place.
echo "the old picture" >launcher.png
"${mpi[@]}" "$bin/quorrals-render-mpi" --size 6000x4000 --samples 3 --view -0.7460,-0.7425,0.1305,0.13283 \
  --detail 5000 --threads 1 -o launcher.png >/dev/null 2>&1 &
job=$!
sleep 0.5
kill -KILL "$job"
wait "$job" 2>/dev/null
for _ in $(seq 1 100); do
  pgrep -f "$bin/quorrals-render-mpi .*launcher.png" >/dev/null || break
  sleep 0.1
done
sleep 0.5
[ "$(cat launcher.png)" = "the old picture" ] || fail "a job whose launcher was killed replaced the picture"
ls launcher.png.* >/dev/null 2>&1 && fail "a job whose launcher was killed left $(ls launcher.png.*)"

if [ "$failures" -eq 0 ]; then
  echo "render_mpi_test: all checks passed"
  exit 0
fi
exit 1
