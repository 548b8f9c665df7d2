#!/usr/bin/env bash
# Runs CTest inside one virtual X display and one persistent wineserver, with a Wine prefix under
# the given build directory, then stops exactly the processes it started.
#   tests/win/run-wine-tests.sh BUILD_DIR [ctest arguments...]
# With QUORRALS_WINE_ENV_ONLY=1 it runs the arguments as a command instead of ctest.
set -uo pipefail

build_dir=$(cd "${1:?usage: run-wine-tests.sh BUILD_DIR [ctest args]}" && pwd)
shift

export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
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

if [ ! -f "$WINEPREFIX/.quorrals-ready" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # Without a window manager every hide or destroy of a top-level window costs about two seconds,
  # and a crash would open a dialog that never returns.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.quorrals-ready"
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
