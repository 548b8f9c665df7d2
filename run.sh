#!/usr/bin/env bash
# Sets up this machine, builds the programs and runs the explorer under Wine.
#   ./run.sh                         the explorer on this X display
#   ./run.sh --viewer                the shader viewer instead
#   ./run.sh --screenshot FILE.png   no display needed: the program runs in a virtual display and its
#                                    first picture (the client area) is saved into FILE.png
#   ./run.sh --web [--listen ADDR:PORT]  the explorer in a browser: builds and starts quorrals-serve,
#                                    which prints the address to open (http://127.0.0.1:8080/)
#   ./run.sh --version               the version (CMakeLists.txt's), without building anything
# The options go in any order. The programs run in a Wine prefix of their own
# (BUILD/wineprefix-run), where a window manager manages their windows as on a desktop; the tests
# keep theirs.
#   QUORRALS_RUN_BUILD_DIR   build and run elsewhere than build/windows
#   QUORRALS_RUN_DRY=1       check the command line, say what would run, and stop there
set -euo pipefail
# A relative FILE.png is taken from where run.sh was started.
caller_dir=$(pwd)
cd "$(dirname "$0")"

usage="usage: ./run.sh [--viewer] [--screenshot FILE.png] | --web [--listen ADDR:PORT] | --version"

# One line on standard error and exit code 2: the command line cannot be carried out.
refuse() {
  echo "run.sh: $*" >&2
  exit 2
}

build=${QUORRALS_RUN_BUILD_DIR:-build/windows}
program=Quorrals.exe
title=Quorral
screenshot=""
capture_here=""
web=""
listen=""
while [ $# -gt 0 ]; do
  case $1 in
    --viewer) program=QuorralsPixelShader.exe title="Quorral Pixel Shader Test" ;;
    --screenshot | --capture-here)
      if [ $# -lt 2 ] || [ -z "$2" ] || [ "${2#--}" != "$2" ]; then refuse "$1 needs a FILE.png ($usage)"; fi
      if [ "$1" = --screenshot ]; then screenshot=$2; else capture_here=$2; fi
      shift ;;
    --screenshot=*) screenshot=${1#*=}; [ -n "$screenshot" ] || refuse "--screenshot needs a FILE.png ($usage)" ;;
    --web) web=1 ;;
    --listen)
      if [ $# -lt 2 ] || [ -z "$2" ]; then refuse "--listen needs ADDR:PORT ($usage)"; fi
      listen=$2
      shift ;;
    -h | --help) echo "$usage"; exit 0 ;;
    --version)
      # The one version number: project(Quorrals VERSION x.y.z ...) in CMakeLists.txt.
      version=$(sed -n 's/^project(Quorrals VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
      [ -n "$version" ] || refuse "no version in CMakeLists.txt"
      echo "Quorrals $version"
      exit 0 ;;
    *) refuse "unknown argument '$1' ($usage)" ;;
  esac
  shift
done
viewer_flag=()
[ "$program" = Quorrals.exe ] || viewer_flag=(--viewer)
if [ -n "$listen" ] && [ -z "$web" ]; then refuse "--listen belongs to --web ($usage)"; fi
if [ -n "$web" ] && { [ "$program" != Quorrals.exe ] || [ -n "$screenshot" ]; }; then
  refuse "--web goes alone ($usage)"
fi

# The picture goes into an existing, writable folder, and not over a folder or a read-only file.
if [ -n "$screenshot" ]; then
  case $screenshot in /*) ;; *) screenshot=$caller_dir/$screenshot ;; esac
  folder=$(dirname "$screenshot")
  if [ ! -d "$folder" ]; then refuse "cannot write $screenshot: there is no folder $folder"; fi
  if [ -d "$screenshot" ]; then refuse "cannot write $screenshot: it is a folder"; fi
  if [ -e "$screenshot" ] && [ ! -w "$screenshot" ]; then refuse "cannot write $screenshot: it is read-only"; fi
  if [ ! -e "$screenshot" ] && [ ! -w "$folder" ]; then refuse "cannot write $screenshot: the folder $folder is read-only"; fi
  # The picture is a PNG file: any other name would get another format, or none, in its place.
  name=$(basename "$screenshot")
  case ${name,,} in
    ?*.png) ;;
    *) refuse "--screenshot needs a FILE.png, got '$screenshot' ($usage)" ;;
  esac
fi

if [ "${QUORRALS_RUN_DRY:-0}" = 1 ]; then
  if [ -n "$web" ]; then echo "would run quorrals-serve${listen:+ on $listen}"; exit 0; fi
  echo "would run $program${screenshot:+ and save its first picture into $screenshot}"
  exit 0
fi

# The explorer in a browser: the server of build/native, which says where to point the browser.
if [ -n "$web" ]; then
  scripts/install-deps.sh
  cmake --preset native >/dev/null
  cmake --build --preset native --target quorrals-serve --parallel "$(nproc)"
  exec build/native/bin/quorrals-serve ${listen:+--listen "$listen"}
fi

export WINEPREFIX=$(pwd)/$build/wineprefix-run
# The Wine prefix of tests/win/run-wine-tests.sh: managed windows, and a window manager in the
# virtual display.
wine_env=(env QUORRALS_WINEPREFIX="$WINEPREFIX" QUORRALS_WINE_MANAGED=1 QUORRALS_WINE_ENV_ONLY=1)

# Inside the virtual display: start the program, wait for its first picture, capture it and end the
# program again.
if [ -n "$capture_here" ]; then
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
  # The window manager draws the frame: Wine's X window is the client area.
  geometry=$(xwininfo -id "$window")
  left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  width=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
  height=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
  # The first frame may reach the screen a moment after the window: wait until the capture shows
  # more than one colour.
  # Written beside the file under a name of its own, which takes the file's place once complete.
  partial=$(dirname "$capture_here")/.$(basename "$capture_here").$$.part.png
  trap 'kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; rm -f "$partial"' EXIT
  for _ in $(seq 1 100); do
    import -window root -crop "${width}x${height}+${left}+${top}" +repage "png:$partial"
    [ "$(convert "png:$partial" -format '%[fx:standard_deviation > 0]' info:)" = 1 ] && break
    sleep 0.1
  done
  mv -f "$partial" "$capture_here"
  exit 0
fi

scripts/install-deps.sh
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# The renderer of the README's examples, build/native/bin/quorrals-render.
cmake --preset native >/dev/null
cmake --build --preset native --target quorrals-render --parallel "$(nproc)"

if [ -n "$screenshot" ]; then
  QUORRALS_WINE_WM=1 "${wine_env[@]}" tests/win/run-wine-tests.sh "$build" \
    "$(pwd)/run.sh" "${viewer_flag[@]}" --capture-here "$screenshot"
  echo "The first picture of $program is in $screenshot"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: no usable X display (DISPLAY='${DISPLAY:-}'), so $program cannot open its window." >&2
  echo "        ./run.sh ${viewer_flag[*]}${viewer_flag[*]:+ }--screenshot FILE.png runs it in a virtual display and saves its first picture." >&2
  exit 1
fi

# The prefix is made once, in a virtual display of its own (registry keys and fonts included); the
# program itself then runs on this display.
if [ ! -f "$WINEPREFIX/.quorrals-ready" ]; then
  "${wine_env[@]}" tests/win/run-wine-tests.sh "$build" true
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cd "$build/bin"
exec wine "$program"
