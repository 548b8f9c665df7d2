#!/usr/bin/env bash
# Sets up this machine, builds the Windows programs and runs the explorer under Wine.
#   ./run.sh                         the explorer on this X display
#   ./run.sh --screenshot FILE.png   no display needed: the explorer runs in a virtual display and
#                                    its first picture (the client area) is saved into FILE.png
set -euo pipefail
cd "$(dirname "$0")"

# QUORRALS_RUN_BUILD_DIR builds and runs elsewhere than build/windows.
build=${QUORRALS_RUN_BUILD_DIR:-build/windows}
explorer=$build/bin/Quorrals.exe
client_width=600
client_height=400

# Inside the virtual display of tests/win/run-wine-tests.sh: start the explorer, wait for its first
# picture, capture it and end the explorer again.
if [ "${1:-}" = --capture-here ]; then
  file=$2
  wine "$explorer" >/dev/null 2>&1 </dev/null &
  explorer_pid=$!
  trap 'kill "$explorer_pid" 2>/dev/null || true; wait "$explorer_pid" 2>/dev/null || true' EXIT
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorral$' | head -n 1)
  # The title reads "Quorral [Computing Level]" while a picture is computed: wait until it has
  # read "Quorral" twice in a row.
  steady=0
  for _ in $(seq 1 300); do
    if [ "$(xdotool getwindowname "$window")" = Quorral ]; then steady=$((steady + 1)); else steady=0; fi
    [ "$steady" -ge 2 ] && break
    sleep 0.1
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The window frame is as wide at the bottom as at the sides; the caption is above the client area.
  border=$(( (WIDTH - client_width) / 2 ))
  left=$(( X + border ))
  top=$(( Y + HEIGHT - client_height - border ))
  import -window root -crop "${client_width}x${client_height}+${left}+${top}" +repage "$file"
  exit 0
fi

screenshot=""
if [ "${1:-}" = --screenshot ]; then
  screenshot=${2:?usage: ./run.sh --screenshot FILE.png}
elif [ $# -gt 0 ]; then
  echo "usage: ./run.sh [--screenshot FILE.png]" >&2
  exit 2
fi

scripts/install-deps.sh
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

if [ -n "$screenshot" ]; then
  case $screenshot in /*) ;; *) screenshot=$(pwd)/$screenshot ;; esac
  QUORRALS_WINE_ENV_ONLY=1 tests/win/run-wine-tests.sh "$build" "$(pwd)/run.sh" --capture-here "$screenshot"
  echo "The explorer's first picture is in $screenshot"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: no usable X display (DISPLAY='${DISPLAY:-}'), so the explorer cannot open its window." >&2
  echo "        ./run.sh --screenshot FILE.png runs it in a virtual display and saves its first picture." >&2
  exit 1
fi

# The same Wine prefix the Wine tests of this build use, made ready (registry keys included) in a
# virtual display of its own; the explorer itself then runs on this display.
QUORRALS_WINE_ENV_ONLY=1 tests/win/run-wine-tests.sh "$build" true
export WINEPREFIX=$(pwd)/$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
exec wine "$explorer"
