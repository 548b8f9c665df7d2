#!/usr/bin/env bash
# Sets up this machine, builds the Windows programs and runs the explorer under Wine.
#   ./run.sh                         the explorer on this X display
#   ./run.sh --viewer                the shader viewer instead
#   ./run.sh [--viewer] --screenshot FILE.png
#                                    no display needed: the program runs in a virtual display and
#                                    its first picture (the client area) is saved into FILE.png
set -euo pipefail
cd "$(dirname "$0")"

# QUORRALS_RUN_BUILD_DIR builds and runs elsewhere than build/windows.
build=${QUORRALS_RUN_BUILD_DIR:-build/windows}
program=Quorrals.exe
title=Quorral
if [ "${1:-}" = --viewer ]; then
  # The viewer reads its shader file from the current directory: it runs from its own folder.
  program=QuorralsPixelShader.exe
  title="Quorral Pixel Shader Test"
  viewer_hint="--viewer "
  shift
fi
client_width=600
client_height=400

# Inside the virtual display of tests/win/run-wine-tests.sh: start the program, wait for its first
# picture, capture it and end the program again.
if [ "${1:-}" = --capture-here ]; then
  file=$2
  (cd "$build/bin" && exec wine "$program") >/dev/null 2>&1 </dev/null &
  program_pid=$!
  trap 'kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true' EXIT
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
  # The explorer's title reads "Quorral [Computing Level]" while a picture is computed: wait until
  # it has read the plain title twice in a row.
  steady=0
  for _ in $(seq 1 300); do
    if [ "$(xdotool getwindowname "$window")" = "$title" ]; then steady=$((steady + 1)); else steady=0; fi
    [ "$steady" -ge 2 ] && break
    sleep 0.1
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The window frame is as wide at the bottom as at the sides; the caption is above the client area.
  border=$(( (WIDTH - client_width) / 2 ))
  left=$(( X + border ))
  top=$(( Y + HEIGHT - client_height - border ))
  # The first frame may reach the screen a moment after the window: wait until the capture shows
  # more than one colour.
  for _ in $(seq 1 100); do
    import -window root -crop "${client_width}x${client_height}+${left}+${top}" +repage "$file"
    [ "$(convert "$file" -format '%[fx:standard_deviation > 0]' info:)" = 1 ] && break
    sleep 0.1
  done
  exit 0
fi

screenshot=""
if [ "${1:-}" = --screenshot ]; then
  screenshot=${2:?usage: ./run.sh [--viewer] --screenshot FILE.png}
elif [ $# -gt 0 ]; then
  echo "usage: ./run.sh [--viewer] [--screenshot FILE.png]" >&2
  exit 2
fi

scripts/install-deps.sh
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

if [ -n "$screenshot" ]; then
  case $screenshot in /*) ;; *) screenshot=$(pwd)/$screenshot ;; esac
    viewer_flag=()
  [ "$program" = Quorrals.exe ] || viewer_flag=(--viewer)
  QUORRALS_WINE_ENV_ONLY=1 tests/win/run-wine-tests.sh "$build" "$(pwd)/run.sh" "${viewer_flag[@]}" --capture-here "$screenshot"
  echo "The first picture of $program is in $screenshot"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: no usable X display (DISPLAY='${DISPLAY:-}'), so $program cannot open its window." >&2
  echo "        ./run.sh ${viewer_hint:-}--screenshot FILE.png runs it in a virtual display and saves its first picture." >&2
  exit 1
fi

# The same Wine prefix the Wine tests of this build use, made ready (registry keys included) in a
# virtual display of its own; the program itself then runs on this display.
QUORRALS_WINE_ENV_ONLY=1 tests/win/run-wine-tests.sh "$build" true
export WINEPREFIX=$(pwd)/$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cd "$build/bin"
exec wine "$program"
