#!/usr/bin/env bash
# Runs quorrals-render.exe under Wine and the native quorrals-render with the same options and
# compares what they write: picture files byte for byte, read-outs and messages line for line.
#   compare_with_native.sh WINDOWS_EXE NATIVE_PROGRAM SCRATCH_FOLDER
set -uo pipefail

exe=$(realpath -m "$1")
native=$(realpath -m "$2")
scratch=$(realpath -m "$3")

if [ ! -x "$native" ]; then
  echo "the native renderer $native is missing: build the native preset first" >&2
  exit 1
fi
# Run by the Wine test runner the prefix and display are set; run alone, use a prefix of our own.
export WINEPREFIX="${WINEPREFIX:-$scratch/../wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"

rm -rf "$scratch"
mkdir -p "$scratch/windows" "$scratch/native"

passed=0
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=$((failed + 1))
}

# run SIDE ARGS...: runs one side in its folder; stdout, stderr and exit code land in files there.
run() {
  local side=$1
  shift
  if [ "$side" = windows ]; then
    (cd "$scratch/windows" && wine "$exe" "$@" >out.txt 2>err.txt; echo $? >rc.txt)
  else
    (cd "$scratch/native" && "$native" "$@" >out.txt 2>err.txt; echo $? >rc.txt)
  fi
  # The Windows console writes "\r\n".
  sed -i 's/\r$//' "$scratch/$side/out.txt" "$scratch/$side/err.txt"
  # Lines of Wine's own on a busy machine ("wine client error:474: sendmsg: ...") are not the program's.
  sed -i '/^wine client error:/d' "$scratch/$side/err.txt"
}

# same_run FILE ARGS...: both sides, then the same exit code, texts and (when FILE is not "-") file.
same_run() {
  local file=$1
  shift
  run windows "$@"
  run native "$@"
  local what="[$*]"
  for part in rc.txt out.txt err.txt; do
    if ! cmp -s "$scratch/windows/$part" "$scratch/native/$part"; then
      fail "$what: $part differs: windows '$(head -c 300 "$scratch/windows/$part")' native '$(head -c 300 "$scratch/native/$part")'"
      return
    fi
  done
  if [ "$file" != - ]; then
    if [ ! -s "$scratch/native/$file" ] || ! cmp -s "$scratch/windows/$file" "$scratch/native/$file"; then
      fail "$what: $file differs"
      return
    fi
  fi
  passed=$((passed + 1))
}

# Pictures: the default view, a detailed edge, a Julia set, values far below the palette's range,
# no iterations, a thread count, and a view whose pixels lie a few doubles apart.
same_run default.bmp -o default.bmp
same_run edge.bmp --view -0.75,-0.7,0.1,0.13 --size 123x77 --detail 1000 --threads 3 -o edge.bmp
same_run julia.bmp --julia --constant -0.75,0.1 --size 100x60 -o julia.bmp
same_run far.bmp --view=-30.5d0,25,-20,20 --size 90x60 -o far.bmp
same_run zero.bmp --detail 0 --size 17x9 -o zero.bmp
same_run deep.bmp --view -0.74364388703715876,-0.74364388703715865,0.1318259042053115,0.1318259042053125 \
  --size 64x48 --detail 3000 -o deep.bmp
same_run julia.png --julia --constant 0.285,0.01 --size 80x50 -o julia.png
# A PNG whose strips hold more than zlib's window and whose rows span many checksum blocks.
same_run wide.png --size 9000x130 --threads 3 -o wide.png
# The deep mode: the same reference orbit, skips and perturbed pixels on both builds.
same_run deep1000.bmp --center 0,1 --radius 1e-1000 --size 64x48 --detail 4000 -o deep1000.bmp
same_run deep300.png --center 3e-301,0.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999998 \
  --radius 1e-100 --size 40x30 --detail 1000 --threads 2 -o deep300.png
same_run deepjulia.bmp --julia --constant 0,1 --center 3e-31,-2e-31 --radius 1e-30 --size 40x30 --detail 2000 -o deepjulia.bmp
# An existing file is replaced whole.
same_run default.bmp --size 50x40 -o default.bmp

# Pictures remember their options: each build makes the other's PNG again from it, byte for byte,
# and reads a location file with Windows line ends as the other does.
same_run julia-again.png --from ../native/julia.png -o julia-again.png
same_run deep-again.png --from ../windows/deep300.png --samples 1 -o deep-again.png
cmp -s "$scratch/native/deep-again.png" "$scratch/native/deep300.png" || fail "--from: deep-again.png is not deep300.png"
printf -- '--view -0.75,-0.7,0.1,0.13\r\n--size 61x37\r\n--detail 700\r\n' >"$scratch/view.txt"
same_run view.png --from ../view.txt -o view.png
same_run - --version
same_run - --from ../view.txt --from ../view.txt -o refused.png
same_run - --from missing.txt -o refused.png

# Read-outs.
same_run - --probe 300,200
same_run - --probe 0,399
same_run - --probe 599,0 --detail 50
same_run - --view -0.5,-0.25,0,0.2 --size 100x80 --julia --constant -0.75,0.1 --probe 37,11
same_run - --view 1e-300,3e-300,-1.5e-7,123456789012345 --size 321x123 --probe 320,1
same_run - --view -2.5,1,-1.25,1.25 --constant 0.1234567890123456789,-1e-5 --detail 4294967295 --probe 10,10

# Refused command lines and an unwritable path.
same_run - --view 1,1,0,1 -o refused.bmp
same_run - --size 0x5 -o refused.bmp
same_run - --detail 12abc -o refused.bmp
same_run - --center 0,1 --radius 0 -o refused.bmp
same_run - --center 0,1 --radius 1e-5000 -o refused.bmp
same_run - --size 20x10 -o missing/x.bmp
for side in windows native; do
  if [ -e "$scratch/$side/refused.bmp" ] || [ -e "$scratch/$side/missing" ]; then
    fail "$side: a refused command line left a file"
  fi
done

# A movie into a view beyond double precision: the same frames, and the same view named for each,
# on both builds (the Windows build makes no video, so the closing lines differ).
movie=(--movie film --view -1.7777777777777777,1.7777777777777777,0,2 --center 0,1 --radius 1e-60 --frames 6
  --size 40x24 --detail 1500 --verbose)
run windows "${movie[@]}"
run native "${movie[@]}"
if [ "$(cat "$scratch/windows/rc.txt")" != 0 ] || [ "$(cat "$scratch/native/rc.txt")" != 0 ]; then
  fail "deep movie: exit codes $(cat "$scratch/windows/rc.txt") and $(cat "$scratch/native/rc.txt")"
elif ! cmp -s <(grep -- '--center' "$scratch/windows/err.txt") <(grep -- '--center' "$scratch/native/err.txt"); then
  fail "deep movie: the frames' views differ"
else
  frames_differ=""
  for n in 1 2 3 4 5 6; do
    frame=film/frame-00000$n.png
    cmp -s "$scratch/windows/$frame" "$scratch/native/$frame" || frames_differ="$frames_differ $frame"
  done
  if [ -n "$frames_differ" ]; then fail "deep movie:$frames_differ differ"; else passed=$((passed + 1)); fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
