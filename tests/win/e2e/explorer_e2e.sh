#!/usr/bin/env bash
# The shipped explorer, driven from outside as a person would drive it: started with wine, given
# mouse clicks and keys through the X display, and its client area read back from the screen and
# compared pixel for pixel with the renderer's picture of the view it should show.
#   explorer_e2e.sh CASE EXPLORER_EXE RENDERER SCRATCH_FOLDER
# CASE is one of: first_picture, zoom_and_pan, detail_keys, config_and_exit, close_with_config_open.
# The display and the Wine prefix come from tests/win/run-wine-tests.sh.
set -uo pipefail

case_name=${1:?usage: explorer_e2e.sh CASE EXPLORER_EXE RENDERER SCRATCH_FOLDER}
exe=$(realpath -m "${2:?}")
renderer=$(realpath -m "${3:?}")
scratch=$(realpath -m "${4:?}")/$case_name

readonly kWidth=600
readonly kHeight=400
readonly kSize=${kWidth}x${kHeight}
readonly kDefaultView=-2,1,-1,1
readonly kMainTitle='Quorral'
readonly kConfigTitle='Fractal Configuration and Information'
# How long the explorer may take for one step, and how long an unchanged screen under the title
# "Quorral" counts as finished: the explorer only works in response to input.
readonly kStepSeconds=20
readonly kIdleSeconds=5

explorer_pid=""
main_window=""
config_window=""
client_x=0
client_y=0
pointer_home=""

fail() {
  echo "FAILED ($case_name): $*" >&2
  exit 1
}

cleanup() {
  if [ -n "$explorer_pid" ] && kill -0 "$explorer_pid" 2>/dev/null; then
    kill "$explorer_pid" 2>/dev/null
    wait "$explorer_pid" 2>/dev/null
  fi
  # Leave the pointer where it was, away from whatever the next test shows.
  if [ -n "$pointer_home" ]; then
    eval "$pointer_home"
    xdotool mousemove "$X" "$Y" 2>/dev/null
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The clock in milliseconds, for deadlines.
now_ms() {
  local us=${EPOCHREALTIME//[.,]/}
  echo $((us / 1000))
}

check_environment() {
  [ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run through tests/win/run-wine-tests.sh"
  [ -f "$exe" ] || fail "the explorer $exe is missing"
  [ -x "$renderer" ] || fail "the renderer $renderer is missing: build the native preset first"
  local tool
  for tool in wine xdotool import convert compare cmp od; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
  rm -rf "$scratch"
  mkdir -p "$scratch"
  pointer_home=$(xdotool getmouselocation --shell 2>/dev/null | grep -E '^[XY]=')
}

# reference NAME VIEW DETAIL: the renderer's picture of VIEW (x1,x2,y1,y2) at the client size, as
# raw RGB rows from the top, the layout of a screen capture.
reference() {
  local name=$1 view=$2 detail=$3
  "$renderer" "--view=$view" --size "$kSize" --detail "$detail" -o "$scratch/$name.bmp" \
    || fail "the renderer refused --view=$view --detail $detail"
  local size
  size=$(stat -c %s "$scratch/$name.bmp")
  [ "$size" -eq $((54 + 4 * kWidth * kHeight)) ] || fail "$name.bmp has $size bytes"
  # After the 54-byte header: words 0x00RRGGBB (bytes B, G, R, 0), bottom row first.
  tail -c +55 "$scratch/$name.bmp" \
    | convert -size "$kSize" -depth 8 bgra:- -flip -alpha off "rgb:$scratch/$name.rgb" \
    || fail "could not convert $name.bmp"
}

capture() {
  import -window root -crop "${kSize}+${client_x}+${client_y}" -depth 8 "rgb:$1" 2>/dev/null
}

title() { xdotool getwindowname "$main_window" 2>/dev/null; }

# describe_difference CAPTURE EXPECTED: how many pixels differ, and the first of them.
describe_difference() {
  convert -size "$kSize" -depth 8 "rgb:$2" -flip "rgb:$scratch/flipped.rgb" 2>/dev/null
  if cmp -s "$1" "$scratch/flipped.rgb"; then
    echo "the picture is upside down (the view's bottom row at the top)"
    return
  fi
  local count first
  count=$(compare -metric AE -size "$kSize" -depth 8 "rgb:$1" "rgb:$2" null: 2>&1)
  first=$(cmp "$1" "$2" 2>/dev/null | awk '{ print $5 }' | tr -d ,)
  if [ -n "$first" ]; then
    local pixel=$(((first - 1) / 3))
    local x=$((pixel % kWidth)) y=$((pixel / kWidth))
    local got want
    got=$(od -An -tx1 -j $((pixel * 3)) -N3 "$1" | tr -d ' ')
    want=$(od -An -tx1 -j $((pixel * 3)) -N3 "$2" | tr -d ' ')
    echo "$count of $((kWidth * kHeight)) pixels differ; the first at client ($x, $y): #$got, expected #$want"
  else
    echo "$count pixels differ"
  fi
}

# expect_picture NAME WHAT: waits until the client area shows the reference NAME and then stays
# so under the title "Quorral"; fails when the explorer settles on anything else.
expect_picture() {
  local name=$1 what=$2
  local expected="$scratch/$name.rgb" shot="$scratch/shot.rgb" last="$scratch/last.rgb"
  local started end changed
  started=$(now_ms)
  end=$((started + kStepSeconds * 1000))
  changed=$(now_ms)
  : >"$last"
  while [ "$(now_ms)" -lt "$end" ]; do
    capture "$shot" || fail "could not capture the screen"
    if cmp -s "$shot" "$expected"; then
      # Matching once could be a transition frame: it must still match a moment later, idle.
      sleep 0.3
      capture "$shot"
      if cmp -s "$shot" "$expected" && [ "$(title)" = "$kMainTitle" ]; then
        echo "$what: the renderer's $name picture after $(($(now_ms) - started)) ms"
        return 0
      fi
    fi
    if ! cmp -s "$shot" "$last"; then
      cp "$shot" "$last"
      changed=$(now_ms)
    elif [ "$(now_ms)" -ge $((changed + kIdleSeconds * 1000)) ] && [ "$(title)" = "$kMainTitle" ]; then
      break
    fi
    sleep 0.1
  done
  convert -size "$kSize" -depth 8 "rgb:$shot" "$scratch/$name-screen.png" 2>/dev/null
  fail "$what: the window shows another picture than the renderer's $name.bmp" \
       "(title '$(title)'): $(describe_difference "$shot" "$expected"); screen saved as $name-screen.png"
}

# wait_for_window PATTERN: the id of the visible window whose title matches PATTERN exactly.
wait_for_window() {
  timeout "$kStepSeconds" xdotool search --all --sync --onlyvisible --pid "$explorer_pid" --name "^$1\$" 2>/dev/null \
    | head -n 1
}

# The client area's place on the screen. Without a window manager Wine's X window is the whole
# window, frame included, at its Windows position. The frame of an overlapped window is the same
# width left, right and at the bottom, with the caption on top, so the client area of the known size
# lies centred horizontally and one side frame's width above the bottom edge.
locate_client_area() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$main_window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  local frame=$(((WIDTH - kWidth) / 2))
  local caption=$((HEIGHT - kHeight - 2 * frame))
  if [ "$frame" -lt 0 ] || [ $((WIDTH - kWidth)) -ne $((2 * frame)) ] || [ "$caption" -le 0 ]; then
    fail "the window is ${WIDTH}x${HEIGHT}: no frame around a ${kSize} client area"
  fi
  client_x=$((X + frame))
  client_y=$((Y + HEIGHT - frame - kHeight))
}

start_explorer() {
  (cd "$scratch" && exec wine "$exe" </dev/null >explorer-out.txt 2>explorer-err.txt) &
  explorer_pid=$!
  main_window=$(wait_for_window "$kMainTitle")
  [ -n "$main_window" ] || fail "no visible window '$kMainTitle' within ${kStepSeconds} s"
  locate_client_area
  echo "the window $main_window is shown, its client area at screen ($client_x, $client_y)"
}

# focus WINDOW: keys go to the X focus, which Wine moves itself to the window it activates; a person
# waits for that. Should it not come, the test gives the focus as a window manager would, and says so.
focus() {
  local end=$(($(now_ms) + 2000))
  while [ "$(xdotool getwindowfocus 2>/dev/null)" != "$1" ]; do
    if [ "$(now_ms)" -ge "$end" ]; then
      echo "the X focus did not come to window $1 by itself: given to it"
      xdotool windowfocus --sync "$1" 2>/dev/null
      return
    fi
    sleep 0.02
  done
}

press() {
  focus "$main_window"
  xdotool key "$1"
}

click_client() {
  xdotool mousemove $((client_x + $1)) $((client_y + $2)) click "$3"
}

# wait_for_exit HOW: after HOW the explorer must end, with exit code 0.
wait_for_exit() {
  local end=$(($(now_ms) + kStepSeconds * 1000))
  while kill -0 "$explorer_pid" 2>/dev/null && [ "$(now_ms)" -lt "$end" ]; do
    sleep 0.05
  done
  kill -0 "$explorer_pid" 2>/dev/null && fail "the explorer still runs ${kStepSeconds} s after $1"
  wait "$explorer_pid"
  local code=$?
  explorer_pid=""
  echo "$1 ended the explorer with exit code $code"
  [ "$code" -eq 0 ] || fail "the explorer ended with exit code $code after $1"
}

close_explorer() {
  focus "$main_window"
  xdotool key alt+F4
  wait_for_exit "Alt+F4 on the main window"
}

case_first_picture() {
  reference default "$kDefaultView" 200
  start_explorer
  expect_picture default "the first picture"
  close_explorer
}

# The new views follow the explorer's own arithmetic, every step exact in binary:
#   click (300, 200) in -2,1,-1,1: point (300/600)*3 + -2 = -0.5, 1 - (200/400)*2 = 0, half-spans
#     3*0.125 = 0.375 and 2*0.125 = 0.25: -0.875,-0.125,-0.25,0.25;
#   "d": centre 0.75*0.5 + -0.875 = -0.5, moved by 0.75*0.25 to -0.3125: -0.6875,0.0625,-0.25,0.25;
#   right click: centre (-0.3125, 0), half-spans 0.75+0.75 and 0.5+0.5: -1.8125,1.1875,-1,1.
case_zoom_and_pan() {
  reference default "$kDefaultView" 200
  reference zoomed -0.875,-0.125,-0.25,0.25 200
  reference panned -0.6875,0.0625,-0.25,0.25 200
  reference unzoomed -1.8125,1.1875,-1,1 200
  start_explorer
  expect_picture default "the first picture"
  click_client 300 200 1
  expect_picture zoomed "a left click at (300, 200)"
  press d
  expect_picture panned "\"d\" after the zoom"
  click_client 300 200 3
  expect_picture unzoomed "a right click after \"d\""
  close_explorer
}

case_detail_keys() {
  reference default "$kDefaultView" 200
  reference detailed "$kDefaultView" 400
  cmp -s "$scratch/default.rgb" "$scratch/detailed.rgb" && fail "detail 400 looks like detail 200"
  start_explorer
  expect_picture default "the first picture"
  press equal
  expect_picture detailed "\"=\" (detail 400)"
  press minus
  expect_picture default "\"-\" after \"=\" (detail 200)"
  close_explorer
}

# config_windows [--onlyvisible]: the explorer's X windows titled as the configuration window. Wine
# keeps the X window of a hidden window, so without the option this also finds one only hidden.
config_windows() {
  xdotool search --all "$@" --pid "$explorer_pid" --name "^$kConfigTitle\$" 2>/dev/null
}

open_config_window() {
  press Return
  config_window=$(wait_for_window "$kConfigTitle")
  [ -n "$config_window" ] || fail "Enter showed no window '$kConfigTitle' within ${kStepSeconds} s"
}

# config_window_goes HOW: after HOW the configuration window must be destroyed, not only hidden,
# and the main window must show its picture again where the configuration window was.
config_window_goes() {
  local end=$(($(now_ms) + kStepSeconds * 1000))
  while [ -n "$(config_windows)" ] && [ "$(now_ms)" -lt "$end" ]; do
    sleep 0.05
  done
  [ -n "$(config_windows --onlyvisible)" ] && fail "the configuration window is still shown ${kStepSeconds} s after $1"
  [ -n "$(config_windows)" ] && fail "$1 only hid the configuration window"
  expect_picture default "the main window after $1 closed the configuration window"
}

case_config_and_exit() {
  reference default "$kDefaultView" 200
  start_explorer
  expect_picture default "the first picture"
  open_config_window
  focus "$config_window"
  xdotool key Escape
  config_window_goes Escape
  # Alt+F4 in the configuration window closes that window only, and a new one opens at once.
  open_config_window
  focus "$config_window"
  xdotool key alt+F4
  config_window_goes "Alt+F4 in the configuration window"
  kill -0 "$explorer_pid" 2>/dev/null || fail "Alt+F4 in the configuration window ended the explorer"
  close_explorer
}

# The close box of the main window while the configuration window is open (and has the focus, so
# that keys would go to it) ends both. The box is the caption-high square at the caption's right end.
case_close_with_config_open() {
  reference default "$kDefaultView" 200
  start_explorer
  expect_picture default "the first picture"
  open_config_window
  focus "$config_window"
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$main_window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  local frame=$(((WIDTH - kWidth) / 2))
  local caption=$((HEIGHT - kHeight - 2 * frame))
  xdotool mousemove $((X + WIDTH - frame - caption / 2)) $((Y + frame + caption / 2)) click 1
  wait_for_exit "a click on the main window's close box"
}

check_environment
case "$case_name" in
  first_picture | zoom_and_pan | detail_keys | config_and_exit | close_with_config_open) "case_$case_name" ;;
  *) fail "no such case" ;;
esac
echo "passed: $case_name"
