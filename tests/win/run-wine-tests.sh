#!/usr/bin/env bash
# Runs CTest inside one virtual X display and one persistent wineserver, with a Wine prefix under
# the given build directory, then stops exactly the processes it started.
#   tests/win/run-wine-tests.sh BUILD_DIR [ctest arguments...]
# With QUORRALS_WINE_ENV_ONLY=1 it runs the arguments as a command instead of ctest.
#   QUORRALS_WINEPREFIX=DIR     the Wine prefix (default BUILD_DIR/wineprefix)
#   QUORRALS_WINE_MANAGED=1     the prefix lets a window manager manage Wine's windows, as on a
#                               desktop: frames, and owned windows kept above their owners
#   QUORRALS_WINE_WM=1          a window manager (openbox) runs in the virtual display
set -uo pipefail

build_dir=$(cd "${1:?usage: run-wine-tests.sh BUILD_DIR [ctest args]}" && pwd)
shift

export WINEPREFIX=${QUORRALS_WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

xvfb_pid=""
wm_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" >/dev/null 2>&1 || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT INT TERM

# A free display number: none of its lock file or socket exists.
display_number=90
while [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ]; do
  display_number=$((display_number + 1))
done
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display_number}" ] && break
  sleep 0.05
done

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if [ "${QUORRALS_WINE_WM:-0}" = 1 ]; then
  # Ready once it has claimed the screen's window-manager selection. On a busy machine that may take
  # a while, or the window manager may give up on a display not yet taking clients: it is started
  # again, three times at most, each given ten seconds.
  for _ in 1 2 3; do
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 200); do
      wm_ready || ! kill -0 "$wm_pid" 2>/dev/null && break
      sleep 0.05
    done
    wm_ready && break
    kill "$wm_pid" >/dev/null 2>&1
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
  done
fi

if [ ! -f "$WINEPREFIX/.quorrals-ready" ]; then
  echo "Making the Wine prefix $WINEPREFIX (once, about 20 seconds)..." >&2
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  if [ "${QUORRALS_WINE_MANAGED:-0}" != 1 ]; then
    # Without a window manager every hide or destroy of a top-level window costs about two
    # seconds: the tests' windows are left unmanaged.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  fi
  # A crash would open a dialog that never returns.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.quorrals-ready"
fi
# Wine's own fonts (Debian's fonts-wine: MS Sans Serif of the dialogs, Marlett of the caption
# buttons) in the prefix's font folder, where this Wine finds them; it does not look in its data
# folder. Without them the dialogs fall back on a wider font and cut their labels short.
if [ -d /usr/share/wine/fonts ]; then
  for font in /usr/share/wine/fonts/*; do
    link="$WINEPREFIX/drive_c/windows/Fonts/${font##*/}"
    [ -e "$link" ] || ln -s "$font" "$link"
  done
fi
wineserver -p
# Start Wine's background services now, with their output detached: started later from inside a
# test they would inherit CTest's output pipe and keep it open, and CTest would wait forever.
wine wineboot >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null

if [ "${QUORRALS_WINE_ENV_ONLY:-0}" = 1 ]; then
  "$@"
else
  ctest --test-dir "$build_dir" --output-on-failure "$@"
fi
