#!/usr/bin/env bash
# quorrals-render.exe under Wine with the files a user may name and the failures a disk may have:
# names outside the ANSI code page, a full disk, and Ctrl+C during the write.
#   files_under_wine.sh WINDOWS_EXE SCRATCH_FOLDER
# Exits 77 (skipped) for the parts that need a tmpfs when none can be mounted here.
set -uo pipefail

exe=$(realpath -m "$1")
scratch=$(realpath -m "$2")
export WINEPREFIX="${WINEPREFIX:-$scratch/../wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine reads the command line in the locale's encoding.
export LC_ALL=C.UTF-8

tiny="$scratch/tiny"
cleanup() {
  cd / || return
  mountpoint -q "$tiny" 2>/dev/null && { umount "$tiny" || umount -l "$tiny"; }
}
trap cleanup EXIT
cleanup
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $what" >&2
    failed=$((failed + 1))
  fi
}
render() {
  wine "$exe" "$@" >out.txt 2>err.txt
  local rc=$?
  sed -i 's/\r$//' out.txt err.txt
  return $rc
}
only_files() {
  [ "$(ls -A | grep -v -e '^out.txt$' -e '^err.txt$' | LC_ALL=C sort | tr '\n' ' ')" = "$*" ]
}

# Names as typed: Greek, Polish, CJK and an emoji, beside the ANSI look-alikes they once became.
echo "an older picture" >Omega.png
echo "an older picture" >cwierc.png
for name in "Ωmega.png" "ćwierć.png" "漢字の絵.png" "🙂 smile.bmp"; do
  render --size 20x10 -o "$name"
  check "$name is written" [ $? -eq 0 ] && [ -s "$name" ]
done
check "look-alikes untouched" [ "$(cat Omega.png cwierc.png)" = "$(printf 'an older picture\nan older picture')" ]
check "no other files" only_files "Omega.png cwierc.png ćwierć.png Ωmega.png 漢字の絵.png 🙂 smile.bmp "
# Names of up to 255 bytes, whose temporary names would be longer: 250 ASCII bytes, and 122 Polish
# letters of two bytes each.
for name in "$(printf 'n%.0s' $(seq 1 246)).png" "$(printf 'ć%.0s' $(seq 1 122)).bmp"; do
  render --size 20x10 -o "$name" && render --size 20x10 -o "$name"
  check "a name of ${#name} letters is written and replaced" [ $? -eq 0 ] && [ -s "$name" ] && \
    [ "$(ls -A | grep -c -e '\.tmp$')" -eq 0 ]
  rm -f "$name"
done
render --size 20x10 -o "missing/Ωmega.png"
# The message as a line of its own: Wine may add lines of its own when the machine is busy.
check "a failure names the file as typed" grep -Fqx "quorrals-render: cannot write 'missing/Ωmega.png': No such file or directory" err.txt
[ "$failed" -eq 0 ] || sed 's/^/  err.txt: /' err.txt >&2

# A name longer than a folder entry holds is refused before any pixel is computed, with its reason.
render --size 20x10 -o "$(printf 'n%.0s' $(seq 1 252)).png"
check "a name of 256 letters is refused" [ $? -eq 1 ]
check "a name too long says so" grep -q "': File name too long$" err.txt
check "a name too long leaves nothing" only_files "Omega.png cwierc.png ćwierć.png Ωmega.png 漢字の絵.png 🙂 smile.bmp "
render --size 20x10 -o 'pictures\.png'
check "a bare ending after a folder is refused" [ $? -eq 2 ]

# Movies: this build makes the frames only and says so; its help names no video encoder; and a
# folder is worked on by one run at a time.
render --help
check "the help names no encoder" [ "$(grep -c ffmpeg out.txt)" -eq 0 ]
render --movie film --to -0.75,-0.74,0.1,0.11 --frames 3 --size 40x30
check "a movie of frames only" grep -q "this build makes no movie.mp4" err.txt
wine "$exe" --movie slow --to -0.7460,-0.7425,0.1305,0.13283 --detail 20000 --frames 400 --size 800x600 \
  >/dev/null 2>&1 &
slow=$!
for _ in $(seq 1 300); do
  [ -e slow/movie.lock ] && break
  sleep 0.05
done
render --movie slow --to -0.7460,-0.7425,0.1305,0.13283 --detail 20000 --frames 400 --size 800x600
check "a second run into a folder in use stops" [ $? -eq 1 ]
check "a folder in use says so" [ "$(cat err.txt)" = "quorrals-render: the folder 'slow' is in use by another run" ]
kill -KILL "$slow" 2>/dev/null
wait "$slow" 2>/dev/null
rm -rf film slow

# Ctrl+C (Wine turns SIGINT into the console's Ctrl+C) while the picture is computed: the
# temporary file goes, the old file stays.
echo "the old picture" >old.png
wine "$exe" --view -0.1,0.1,-0.1,0.1 --detail 4000000000 --size 2000x2000 --threads 2 -o old.png \
  >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  ls old.png.*.tmp >/dev/null 2>&1 && break
  sleep 0.05
done
check "a temporary file while writing" ls old.png.*.tmp >/dev/null 2>&1
kill -INT "$pid"
# A renderer that outlives Ctrl+C would run for hours: it is killed after twenty seconds.
(sleep 20 && kill -KILL "$pid") >/dev/null 2>&1 </dev/null &
watchdog=$!
wait "$pid"
rc=$?
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
check "Ctrl+C ends with STATUS_CONTROL_C_EXIT" [ $rc -eq $((0xC000013A & 0xFF)) ]
check "Ctrl+C leaves no temporary file" [ -z "$(ls old.png.*.tmp 2>/dev/null)" ]
check "Ctrl+C keeps the old file" [ "$(cat old.png)" = "the old picture" ]

# A full disk: the C runtime's fclose under Wine does not report a failed final flush.
mkdir -p "$tiny"
if ! mount -t tmpfs -o size=100k tmpfs "$tiny" 2>/dev/null; then
  echo "$passed passed, $failed failed (the full-disk checks need root to mount a tmpfs: skipped)"
  [ "$failed" -eq 0 ] && exit 77
  exit 1
fi
for name in existing.png existing.bmp; do
  # New files of about 24 KB.
  big=(--view -0.75,-0.7,0.1,0.13 --detail 1000 --size "$([ "$name" = existing.png ] && echo 300x200 || echo 120x50)")
  render --size 30x20 -o "tiny/$name"
  cp "tiny/$name" "$name"
  # Room for all of the new file but its last partial page: only the final flush fails, the
  # failure the C runtime's fclose kept quiet.
  render "${big[@]}" -o "new-$name"
  size=$(stat -c %s "new-$name")
  room=$((size / 4096 * 4096))
  [ "$room" -eq "$size" ] && room=$((room - 4096))
  rm -f tiny/filler
  free=$(($(stat -f -c '%a * %S' tiny)))
  head -c $((free - room)) /dev/zero >tiny/filler
  render "${big[@]}" -o "tiny/$name"
  check "$name: exit 1 on a full disk" [ $? -eq 1 ]
  check "$name: the reason" [ "$(cat err.txt)" = "quorrals-render: cannot write 'tiny/$name': No space left on device" ]
  check "$name: the old file stays" cmp -s "$name" "tiny/$name"
done
check "no temporary file on the full disk" [ "$(ls tiny | tr '\n' ' ')" = "existing.bmp existing.png filler " ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
