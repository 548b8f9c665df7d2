#!/usr/bin/env bash
# The shipped shader viewer, driven from outside as a person would drive it: started with wine from
# a folder, given mouse buttons and keys through the X display, its client area read back from the
# screen and compared with the CPU engine's view of the same region.
#   viewer_e2e.sh CASE VIEWER_EXE FRAME_CHECK_EXE SCREEN_TEXT_EXE SCRATCH_FOLDER
# CASE is one of: first_frame, held_zoom, missing_shader. FRAME_CHECK_EXE compares a capture with
# the engine; SCREEN_TEXT_EXE reads what a message box says.
# The display and the Wine prefix come from tests/win/run-wine-tests.sh.
set -uo pipefail

case_name=${1:?usage: viewer_e2e.sh CASE VIEWER_EXE FRAME_CHECK_EXE SCREEN_TEXT_EXE SCRATCH_FOLDER}
exe=$(realpath -m "${2:?}")
frame_check=$(realpath -m "${3:?}")
screen_text=$(realpath -m "${4:?}")
scratch=$(realpath -m "${5:?}")/$case_name
app_name="the viewer"

readonly kWidth=600
readonly kHeight=400
readonly kSize=${kWidth}x${kHeight}
readonly kTitle='Quorral Pixel Shader Test'
readonly kShaderFile=QuorralPixelShader.ps
# How long the viewer may take for one step.
readonly kStepSeconds=20
# How long the left button is held at least, once the title shows a frame rate above 0.
readonly kHoldMs=400

viewer_window=""
client_x=0
client_y=0

# shellcheck source=e2e_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/e2e_support.sh"

capture() {
  import -window root -crop "${kSize}+${client_x}+${client_y}" -depth 8 "rgb:$1" 2>/dev/null
}

title() { xdotool getwindowname "$viewer_window" 2>/dev/null; }

start_viewer() {
  start_app "$1" "$exe"
  viewer_window=$(wait_for_window "$kTitle")
  [ -n "$viewer_window" ] || fail "no visible window '$kTitle' within ${kStepSeconds} s"
  locate_client_area "$viewer_window" "$kWidth" "$kHeight"
  echo "the window $viewer_window is shown, its client area at screen ($client_x, $client_y)"
}

# steady_capture FILE: a capture that a second one a moment later repeats, under an unchanged title.
steady_capture() {
  local end=$(($(now_ms) + kStepSeconds * 1000))
  local before
  while [ "$(now_ms)" -lt "$end" ]; do
    before=$(title)
    capture "$1" || fail "could not capture the screen"
    sleep 0.2
    capture "$scratch/again.rgb"
    if cmp -s "$1" "$scratch/again.rgb" && [ "$(title)" = "$before" ]; then
      return 0
    fi
  done
  fail "the screen did not settle within ${kStepSeconds} s"
}

# check_frame WHAT ARGS...: the frame check of a steady capture; the first frames may still be on
# their way to the screen, so a failed check is repeated until the deadline.
check_frame() {
  local what=$1
  shift
  local end=$(($(now_ms) + kStepSeconds * 1000))
  local shot="$scratch/shot.rgb" report
  while :; do
    steady_capture "$shot"
    if report=$(cd "$scratch" && wine "$frame_check" "$1" shot.rgb "${@:2}" </dev/null 2>&1); then
      echo "$what: ${report//$'\r'/}"
      return 0
    fi
    [ "$(now_ms)" -lt "$end" ] || break
    sleep 0.2
  done
  convert -size "$kSize" -depth 8 "rgb:$shot" "$scratch/screen.png" 2>/dev/null
  fail "$what: ${report//$'\r'/}; screen saved as screen.png"
}

close_viewer() {
  focus "$viewer_window"
  xdotool key alt+F4
  wait_for_exit "Alt+F4" 0
}

# Started from its own folder, where the build puts the shader file, the viewer shows the default
# view of the Mandelbrot set: away from the boundary, inside points black and the others in the
# palette colour of their escape value.
case_first_frame() {
  start_viewer "$(dirname "$exe")"
  check_frame "the first frame" first
  [ "$(title)" = "$kTitle" ] || fail "the title is '$(title)' before any zoom"
  close_viewer
}

# The left button held at client (300, 100), the plane point (-0.5, -0.5) on the main cardioid's
# edge, zooms in about it: the title shows the frame rate while it zooms, and afterwards the screen
# shows the default view shrunk about that point by some number of steps, the point kept in place.
case_held_zoom() {
  local px=300 py=100
  start_viewer "$(dirname "$exe")"
  check_frame "the first frame" first
  xdotool mousemove $((client_x + px)) $((client_y + py))
  local started
  started=$(now_ms)
  xdotool mousedown 1
  button_held=1
  local now shown fastest=0 rated=""
  local end=$((started + kStepSeconds * 1000))
  while now=$(now_ms) && [ "$now" -lt "$end" ]; do
    shown=$(title)
    if [ "$shown" != "$kTitle" ]; then
      [[ "$shown" =~ ^Quorral\ @\ ([0-9]+)\ fps$ ]] || fail "the title reads '$shown' while zooming"
      local rate=$((10#${BASH_REMATCH[1]}))
      [ "$rate" -gt "$fastest" ] && fastest=$rate
      [ -z "$rated" ] && [ "$rate" -gt 0 ] && rated=$now && echo "while zooming the title reads '$shown'"
    fi
    [ -n "$rated" ] && [ "$now" -ge $((rated + kHoldMs)) ] && break
    sleep 0.02
  done
  xdotool mouseup 1
  button_held=""
  local held=$(($(now_ms) - started))
  [ -n "$rated" ] || fail "no frame rate above 0 in the title after holding the button ${kStepSeconds} s (last '$(title)')"
  [[ "$(title)" =~ ^Quorral\ @\ [0-9]+\ fps$ ]] || fail "the title reads '$(title)' after zooming"
  # Every step draws a frame, so the frames drawn while the button was held (and the one its
  # release may still count) bound the steps, twice over.
  local most=$((2 * fastest * held / 1000 + 10))
  echo "the button was held ${held} ms, the fastest rate shown $fastest fps: at most $most steps"
  check_frame "after the held button" zoom "$px" "$py" "$most"
  close_viewer
}

# Started from a folder without the shader file, the viewer says so in a message box captioned
# "Error", shows no window of its own, and ends with exit code 1 once the box is dismissed.
case_missing_shader() {
  [ -e "$scratch/$kShaderFile" ] && fail "$scratch holds $kShaderFile"
  start_app "$scratch" "$exe"
  message_box Error "Cannot find pixel shader file"
  [ -z "$(windows_named "$kTitle" --onlyvisible)" ] || fail "the viewer shows its window although it cannot start"
  dismiss_message_box Error
  wait_for_exit "Enter on the message box" 1
}

check_environment
[ -f "$exe" ] || fail "the viewer $exe is missing"
[ -f "$(dirname "$exe")/$kShaderFile" ] || fail "$kShaderFile is not beside the viewer"
[ -f "$frame_check" ] || fail "the frame check $frame_check is missing"
[ -f "$screen_text" ] || fail "the message box reader $screen_text is missing"
case "$case_name" in
  first_frame | held_zoom | missing_shader) "case_$case_name" ;;
  *) fail "no such case" ;;
esac
echo "passed: $case_name"
