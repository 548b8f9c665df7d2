#!/usr/bin/env bash
# The shipped explorer, driven from outside as a person would drive it: started with wine, given
# mouse clicks and keys through the X display, and its client area read back from the screen and
# compared pixel for pixel with the renderer's picture of the view it should show.
#   explorer_e2e.sh CASE EXPLORER_EXE RENDERER SCREEN_TEXT_EXE SCRATCH_FOLDER
# CASE is one of: first_picture, zoom_and_pan, detail_keys, config_and_exit, close_with_config_open,
# config_apply_bounds, config_bad_width. SCREEN_TEXT_EXE reads what a message box says.
# The display and the Wine prefix come from tests/win/run-wine-tests.sh.
set -uo pipefail

case_name=${1:?usage: explorer_e2e.sh CASE EXPLORER_EXE RENDERER SCREEN_TEXT_EXE SCRATCH_FOLDER}
exe=$(realpath -m "${2:?}")
renderer=$(realpath -m "${3:?}")
screen_text=$(realpath -m "${4:?}")
scratch=$(realpath -m "${5:?}")/$case_name
app_name="the explorer"

readonly kWidth=600
readonly kHeight=400
readonly kSize=${kWidth}x${kHeight}
readonly kDefaultView=-2,1,-1,1
readonly kMainTitle='Quorral'
readonly kConfigTitle='Fractal Configuration and Information'
readonly kConfigErrorCaption='Error in configuration'
# The configuration window's client area in dialog units, from its template.
readonly kDialogUnitsWide=204
readonly kDialogUnitsHigh=191
# How long the explorer may take for one step, and how long an unchanged screen under the title
# "Quorral" counts as finished: the explorer only works in response to input.
readonly kStepSeconds=20
readonly kIdleSeconds=5

main_window=""
config_window=""
client_x=0
client_y=0
# The part of the client area that the configuration window covers, "X0,Y0 X1,Y1" in client
# pixels, or empty: while that window is open, pictures are compared without that part.
covered=""
# The configuration window's client area on the screen: its origin and size in pixels.
dialog_x=0
dialog_y=0
dialog_width=0
dialog_height=0

# shellcheck source=e2e_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/e2e_support.sh"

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

# blank_covered FROM TO: the picture FROM with the covered part painted black.
blank_covered() {
  convert -size "$kSize" -depth 8 "rgb:$1" -fill black -draw "rectangle $covered" "rgb:$2" 2>/dev/null
}

capture() {
  if [ -z "$covered" ]; then
    import -window root -crop "${kSize}+${client_x}+${client_y}" -depth 8 "rgb:$1" 2>/dev/null
  else
    import -window root -crop "${kSize}+${client_x}+${client_y}" -depth 8 "rgb:$1.whole" 2>/dev/null \
      && blank_covered "$1.whole" "$1"
  fi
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
  if [ -n "$covered" ]; then
    expected="$scratch/$name-uncovered.rgb"
    blank_covered "$scratch/$name.rgb" "$expected" || fail "could not blank a part of $name.rgb"
    what="$what (beside the configuration window)"
  fi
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

start_explorer() {
  start_app "$scratch" "$exe"
  main_window=$(wait_for_window "$kMainTitle")
  [ -n "$main_window" ] || fail "no visible window '$kMainTitle' within ${kStepSeconds} s"
  locate_client_area "$main_window" "$kWidth" "$kHeight"
  echo "the window $main_window is shown, its client area at screen ($client_x, $client_y)"
}

press() {
  focus "$main_window"
  xdotool key "$1"
}

click_client() {
  xdotool mousemove $((client_x + $1)) $((client_y + $2)) click "$3"
}

close_explorer() {
  focus "$main_window"
  xdotool key alt+F4
  wait_for_exit "Alt+F4 on the main window" 0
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

config_windows() { windows_named "$kConfigTitle" "$@"; }

# open_config_window: Enter in the main window shows the configuration window. Its client area
# starts on the main window's client corner; its frame is as wide at the bottom as at the left.
open_config_window() {
  press Return
  config_window=$(wait_for_window "$kConfigTitle")
  [ -n "$config_window" ] || fail "Enter showed no window '$kConfigTitle' within ${kStepSeconds} s"
  local X Y WIDTH HEIGHT
  window_geometry "$config_window"
  local frame=$((client_x - X))
  dialog_x=$client_x
  dialog_y=$client_y
  dialog_width=$((WIDTH - 2 * frame))
  dialog_height=$((Y + HEIGHT - frame - client_y))
  if [ "$frame" -lt 0 ] || [ "$client_y" -le "$Y" ] || [ "$dialog_width" -le 0 ] || [ "$dialog_height" -le 0 ]; then
    fail "the configuration window at ($X, $Y), ${WIDTH}x${HEIGHT}, does not start on the main window's client area"
  fi
  covered="0,0 $((X + WIDTH - 1 - client_x)),$((Y + HEIGHT - 1 - client_y))"
}

# click_dialog X Y: a click at the point (X, Y) of the configuration window, in dialog units.
click_dialog() {
  xdotool mousemove $((dialog_x + $1 * dialog_width / kDialogUnitsWide)) \
                    $((dialog_y + $2 * dialog_height / kDialogUnitsHigh)) click 1
}

# Centres of the template's fields and buttons, in dialog units.
declare -A kDialogPlace=(
  [X1]="43 20" [X2]="89 20" [Y1]="43 33" [Y2]="89 33" [Width]="162 20" [Height]="162 33"
  [Apply]="102 178"
)

# type_into FIELD TEXT: clicks into the field, selects what it holds and types TEXT over it.
type_into() {
  # shellcheck disable=SC2086
  click_dialog ${kDialogPlace[$1]}
  focus "$config_window"
  xdotool key End shift+Home
  xdotool type -- "$2"
}

press_apply() {
  # shellcheck disable=SC2086
  click_dialog ${kDialogPlace[Apply]}
}

# config_window_goes HOW [PICTURE]: after HOW the configuration window must be destroyed, not only
# hidden, and the main window must show its picture (PICTURE, default unless named) again where the
# configuration window was.
config_window_goes() {
  local end=$(($(now_ms) + kStepSeconds * 1000))
  while [ -n "$(config_windows)" ] && [ "$(now_ms)" -lt "$end" ]; do
    sleep 0.05
  done
  [ -n "$(config_windows --onlyvisible)" ] && fail "the configuration window is still shown ${kStepSeconds} s after $1"
  [ -n "$(config_windows)" ] && fail "$1 only hid the configuration window"
  covered=""
  expect_picture "${2:-default}" "the main window after $1 closed the configuration window"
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
  kill -0 "$app_pid" 2>/dev/null || fail "Alt+F4 in the configuration window ended the explorer"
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
  window_geometry "$main_window"
  local frame=$(((WIDTH - kWidth) / 2))
  local caption=$((HEIGHT - kHeight - 2 * frame))
  xdotool mousemove $((X + WIDTH - frame - caption / 2)) $((Y + frame + caption / 2)) click 1
  wait_for_exit "a click on the main window's close box" 0
}

# New bounds typed into the four fields and applied: the main window shows the new view at once,
# beside the configuration window, which stays open, and still after that window is closed.
# The view -1.5,0,-0.5,0.5 keeps the pixels square.
case_config_apply_bounds() {
  reference default "$kDefaultView" 200
  reference applied -1.5,0,-0.5,0.5 200
  start_explorer
  expect_picture default "the first picture"
  open_config_window
  type_into X1 -1.5
  type_into X2 0
  type_into Y1 -0.5
  type_into Y2 0.5
  press_apply
  expect_picture applied "Apply with the bounds -1.5, 0, -0.5, 0.5"
  [ -n "$(config_windows --onlyvisible)" ] || fail "Apply closed the configuration window"
  focus "$config_window"
  xdotool key Escape
  config_window_goes "Escape after Apply" applied
  close_explorer
}

# A width of 50 is refused with a message box, and nothing typed is applied: neither the new bounds
# typed with it nor the size. The box is read off the screen and dismissed with Enter. The fields
# keep what was typed: with the width mended, Apply shows the bounds typed before.
case_config_bad_width() {
  reference default "$kDefaultView" 200
  reference applied -1.5,0,-0.5,0.5 200
  start_explorer
  expect_picture default "the first picture"
  local X Y WIDTH HEIGHT
  window_geometry "$main_window"
  local size_before="${WIDTH}x${HEIGHT}"
  open_config_window
  type_into X1 -1.5
  type_into X2 0
  type_into Y1 -0.5
  type_into Y2 0.5
  type_into Width 50
  press_apply
  message_box "$kConfigErrorCaption" "Window dimensions must be between 100 and 2000."
  dismiss_message_box "$kConfigErrorCaption"
  [ -n "$(config_windows --onlyvisible)" ] || fail "the refused Apply closed the configuration window"
  expect_picture default "the main window after the refused Apply"
  window_geometry "$main_window"
  [ "${WIDTH}x${HEIGHT}" = "$size_before" ] \
    || fail "the refused Apply resized the main window from $size_before to ${WIDTH}x${HEIGHT}"
  type_into Width "$kWidth"
  press_apply
  expect_picture applied "Apply with the width mended"
  focus "$config_window"
  xdotool key Escape
  config_window_goes "Escape after Apply" applied
  close_explorer
}

check_environment
[ -f "$exe" ] || fail "the explorer $exe is missing"
[ -x "$renderer" ] || fail "the renderer $renderer is missing: build the native preset first"
[ -f "$screen_text" ] || fail "the message box reader $screen_text is missing"
case "$case_name" in
  first_picture | zoom_and_pan | detail_keys | config_and_exit | close_with_config_open | \
    config_apply_bounds | config_bad_width) "case_$case_name" ;;
  *) fail "no such case" ;;
esac
echo "passed: $case_name"
