#!/usr/bin/env bash
# The explorer as a person runs it on a desktop: its windows managed by a window manager (openbox),
# in a prefix that leaves Wine's windows managed. The open configuration window is owned by the main
# window and must stay above it after a click on the picture and after an Apply that resizes the main
# window. The stacking order is read from outside, as the window manager keeps it.
#   managed_stacking.sh EXPLORER_EXE SCRATCH_FOLDER
# Run through tests/win/run-wine-tests.sh with QUORRALS_WINE_MANAGED=1 and QUORRALS_WINE_WM=1.
set -uo pipefail

case_name=managed_stacking
exe=$(realpath -m "${1:?usage: managed_stacking.sh EXPLORER_EXE SCRATCH_FOLDER}")
scratch=$(realpath -m "${2:?}")/$case_name
app_name="the explorer"
screen_text=""
readonly kStepSeconds=20
readonly kMainTitle='Quorral'
readonly kConfigTitle='Fractal Configuration and Information'
# The configuration window's client area in dialog units, from its template.
readonly kDialogUnitsWide=204
readonly kDialogUnitsHigh=191

# shellcheck source=../e2e/e2e_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_support.sh"

# client_geometry WINDOW: sets left, top, width and height of the X window, which under a window
# manager is the client area (the manager draws the frame around it).
client_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || fail "window $1 is gone"
  left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# wait_for_title TITLE: the main window reads TITLE twice in a row (not "Quorral [Computing Level]").
wait_for_title() {
  local end=$(($(now_ms) + kStepSeconds * 1000)) steady=0
  while [ "$steady" -lt 2 ]; do
    [ "$(now_ms)" -lt "$end" ] || fail "the main window's title stays '$(xdotool getwindowname "$main")'"
    if [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$1" ]; then steady=$((steady + 1)); else steady=0; fi
    sleep 0.1
  done
}

# config_above_main AFTER: the window manager's stacking list (bottom first) holds both windows,
# the configuration window above the main window.
config_above_main() {
  local stacking main_at="" config_at="" i=0 id
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g')
  for id in $stacking; do
    [ $((id)) -eq "$main" ] && main_at=$i
    [ $((id)) -eq "$config" ] && config_at=$i
    i=$((i + 1))
  done
  [ -n "$main_at" ] || fail "after $1 the main window is not managed by the window manager (stacking: $stacking)"
  [ -n "$config_at" ] || fail "after $1 the configuration window is not managed (stacking: $stacking)"
  [ "$config_at" -gt "$main_at" ] || fail "after $1 the configuration window is below the main window"
  [ -n "$(windows_named "$kConfigTitle" --onlyvisible)" ] || fail "after $1 the configuration window is hidden"
  echo "after $1 the configuration window is above the main window"
}

# click_dialog X Y: a click at (X, Y) of the configuration window's client area, in dialog units.
click_dialog() {
  client_geometry "$config"
  xdotool mousemove $((left + $1 * width / kDialogUnitsWide)) $((top + $2 * height / kDialogUnitsHigh)) click 1
}

check_environment
command -v xprop >/dev/null || fail "xprop is not installed"
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "no window manager runs on $DISPLAY"
[ -f "$exe" ] || fail "the explorer $exe is missing"

start_app "$scratch" "$exe"
main=$(wait_for_window "$kMainTitle")
[ -n "$main" ] || fail "no visible window '$kMainTitle' within ${kStepSeconds} s"
wait_for_title "$kMainTitle"
focus "$main"
xdotool key Return
config=$(wait_for_window "$kConfigTitle")
[ -n "$config" ] || fail "Enter showed no window '$kConfigTitle'"
config_above_main "opening"

# A click on the picture, beside the configuration window, zooms in and activates the main window.
client_geometry "$main"
xdotool mousemove $((left + width - 50)) $((top + height - 50)) click 1
wait_for_title "$kMainTitle"
sleep 0.5
config_above_main "a click on the picture"

# A new width applied: the main window is resized and recomputes.
click_dialog 162 20
focus "$config"
xdotool key End shift+Home
xdotool type 500
click_dialog 102 178
end=$(($(now_ms) + kStepSeconds * 1000))
while client_geometry "$main" && [ "$width" -ne 500 ]; do
  [ "$(now_ms)" -lt "$end" ] || fail "Apply with the width 500 left the client area ${width} wide"
  sleep 0.1
done
wait_for_title "$kMainTitle"
sleep 0.5
config_above_main "an Apply with a new size"

# The configuration window is still there to be used: a click on it (the Apply resize activated the
# main window) and Escape close it.
click_dialog 130 89
focus "$config"
xdotool key Escape
end=$(($(now_ms) + kStepSeconds * 1000))
while [ -n "$(windows_named "$kConfigTitle" --onlyvisible)" ]; do
  [ "$(now_ms)" -lt "$end" ] || fail "a click on the configuration window and Escape did not close it"
  sleep 0.05
done
focus "$main"
xdotool key alt+F4
wait_for_exit "Alt+F4 on the main window" 0
echo "passed: $case_name"
