#!/usr/bin/env bash
# Every renderer command of the README runs as written there, from the top folder of a checkout:
# each ends with exit code 0 and writes what it names. A picture's view has the shape of its size
# (square pixels), and no picture is mostly black. The pictures are made small (the size is
# replaced) in a folder of their own, with the renderer under test standing in for the README's;
# the commands run in the README's order and the pictures stay, so that --from finds its picture.
#   readme_examples_test.sh README RENDERER SCRATCH_FOLDER
set -uo pipefail

readme=$(realpath "${1:?usage: readme_examples_test.sh README RENDERER SCRATCH_FOLDER}")
renderer=$(realpath "${2:?}")
scratch=$(realpath -m "${3:?}")
readonly kPath=build/native/bin/quorrals-render
readonly kSmall=96x64

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The commands: lines of the code blocks, and spans in backquotes, that start with the renderer.
examples() {
  awk -v path="$kPath" '
    /^```/ { block = !block; next }
    block && index($0, path " ") == 1 { print; next }
    !block {
      line = $0
      while (match(line, "`" path " [^`]*`")) {
        print substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$readme" | awk '!seen[$0]++'
}

# option LINE NAME DEFAULT: the value of --NAME in the command LINE.
option() {
  local value
  value=$(sed -n "s/.*--$2[ =]\([^ ]*\).*/\1/p" <<<"$1")
  echo "${value:-$3}"
}

# square_pixels LINE: the view's width over height equals the picture's (within 1%).
square_pixels() {
  local view size
  view=$(option "$1" view -2,1,-1,1)
  size=$(option "$1" size 600x400)
  awk -v view="$view" -v size="$size" 'BEGIN {
    split(view, v, ","); split(size, s, "x")
    ratio = ((v[2] - v[1]) / (v[4] - v[3])) / (s[1] / s[2])
    exit !(ratio > 0.99 && ratio < 1.01)
  }'
}

rm -rf "$scratch"
mkdir -p "$scratch/$(dirname "$kPath")"
ln -s "$renderer" "$scratch/$kPath"
cd "$scratch" || exit 1

count=0
while IFS= read -r line; do
  count=$((count + 1))
  output=$(sed -n 's/.* -o[ =]*\([^ ]*\).*/\1/p' <<<"$line")
  command=$line
  # A movie: three small frames of it, the last of which is looked at.
  movie=$(option "$line" movie "")
  if [ -n "$movie" ]; then
    command=$(sed "s/--frames[ =][^ ]*/--frames 3/" <<<"$command")
    output=$movie/frame-000003.png
  fi
  if [ -n "$output" ]; then
    # A view read with --from has the shape of the picture it was read from; one of --center and
    # --radius takes the picture's shape.
    grep -qE -- '--from|--center' <<<"$line" || square_pixels "$line" || fail "'$line': the view does not have the picture's shape, its pixels are not square"
    # The same command at a small size.
    if grep -q -- '--size' <<<"$command"; then
      command=$(sed "s/--size[ =][^ ]*/--size $kSmall/" <<<"$command")
    else
      command="$command --size $kSmall"
    fi
  fi
  echo "$command"
  read -r -a words <<<"$command"
  if ! "${words[@]}" >"$scratch/stdout.txt" 2>"$scratch/stderr.txt"; then
    fail "'$command' ended with exit code $?: $(head -n 3 "$scratch/stderr.txt")"
    continue
  fi
  if [ -z "$output" ]; then
    [ -s "$scratch/stdout.txt" ] || fail "'$command' printed nothing"
    continue
  fi
  [ -s "$output" ] || { fail "'$command' wrote no $output"; continue; }
  black=$(convert "$output" -fill white +opaque black -format '%[fx:1 - mean]' info: 2>/dev/null)
  awk -v black="${black:-1}" 'BEGIN { exit !(black < 0.5) }' \
    || fail "'$line' gives a picture that is ${black} black"
  [ -n "$movie" ] && rm -rf "$movie"
done < <(examples)

[ "$count" -ge 4 ] || fail "only $count renderer commands found in $readme"
[ "$failures" -eq 0 ] || exit 1
echo "all $count renderer commands of the README run as written"
