#!/usr/bin/env bash
# Black-box run of Quorrals.exe under Wine, as a person would use it: the first picture, a left
# click at the centre, the "d" key and closing the window. The screen is captured after each step
# and compared pixel for pixel with quorrals-render's picture of the view the step leads to.
#   explorer_click_e2e.sh QUORRALS_EXE RENDER_EXE SCRATCH_FOLDER
# Run inside the display and Wine prefix of tests/win/run-wine-tests.sh.
set -uo pipefail

explorer=$(realpath -m "$1")
renderer=$(realpath -m "$2")
scratch=$(realpath -m "$3")
rm -rf "$scratch"
mkdir -p "$scratch"

explorer_pid=""
cleanup() {
  if [ -n "$explorer_pid" ]; then
    kill "$explorer_pid" 2>/dev/null || true
    wait "$explorer_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# reference NAME X1,X2,Y1,Y2: the renderer's 600 x 400 picture of that view.
reference() {
  wine "$renderer" "--view=$2" --size=600x400 -o "$scratch/$1.png" >/dev/null 2>&1 </dev/null ||
    fail "quorrals-render could not draw $2"
}

# shows NAME: waits up to 30 s until the client area is exactly the reference picture NAME.
shows() {
  local differing=""
  for _ in $(seq 1 150); do
    import -window root -crop "600x400+${left}+${top}" +repage "$scratch/$1-screen.png"
    differing=$(compare -metric AE "$scratch/$1-screen.png" "$scratch/$1.png" null: 2>&1)
    [ "$differing" = 0 ] && return 0
    sleep 0.2
  done
  fail "the window does not show the picture of $1 ($differing pixels differ)"
}

reference first -2,1,-1,1
reference zoomed -0.875,-0.125,-0.25,0.25
reference panned -0.6875,0.0625,-0.25,0.25

wine "$explorer" >/dev/null 2>&1 </dev/null &
explorer_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorral$' | head -n 1)
[ -n "$window" ] || fail "no window titled Quorral appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The frame is as wide at the bottom as at the sides; the caption lies above the client area.
border=$(( (WIDTH - 600) / 2 ))
left=$(( X + border ))
top=$(( Y + HEIGHT - 400 - border ))

shows first
xdotool mousemove $((left + 300)) $((top + 200)) click 1
shows zoomed
xdotool type --delay 50 d
shows panned

xdotool key --window "$window" alt+F4
for _ in $(seq 1 100); do
  kill -0 "$explorer_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$explorer_pid" 2>/dev/null && fail "the explorer did not end when its window was closed"
wait "$explorer_pid"
code=$?
explorer_pid=""
[ "$code" = 0 ] || fail "exit code $code"
echo "passed: first picture, zoom, pan and close"
