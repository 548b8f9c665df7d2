# shellcheck shell=bash
# Shared by the black-box scripts (sourced): one program started with wine, its windows found on
# the X display, the keyboard focus waited for, message boxes read, and its end and exit code.
# The sourcing script sets case_name, scratch, app_name ("the explorer"), screen_text (the message
# box reader) and kStepSeconds, and reads client_x and client_y.
# shellcheck disable=SC2154,SC2034

app_pid=""
pointer_home=""
# Set while the test holds a mouse button down.
button_held=""

fail() {
  echo "FAILED ($case_name): $*" >&2
  exit 1
}

cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  [ -n "$button_held" ] && xdotool mouseup "$button_held" 2>/dev/null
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

# check_environment: the display and the tools are there, and the case has an empty folder.
check_environment() {
  [ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run through tests/win/run-wine-tests.sh"
  local tool
  for tool in wine xdotool import convert compare cmp od; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
  rm -rf "$scratch"
  mkdir -p "$scratch"
  pointer_home=$(xdotool getmouselocation --shell 2>/dev/null | grep -E '^[XY]=')
}

# start_app FOLDER EXE: starts EXE with wine in FOLDER, its current directory.
start_app() {
  (cd "$1" && exec wine "$2" </dev/null >"$scratch/app-out.txt" 2>"$scratch/app-err.txt") &
  app_pid=$!
}

# wait_for_window PATTERN: the id of the program's visible window whose title matches PATTERN
# exactly (Wine has hidden windows of its own). A search is asked again until the deadline: xdotool
# gives up at once when a window it is reading goes away meanwhile, as other programs' windows do.
wait_for_window() {
  local end=$(($(now_ms) + kStepSeconds * 1000))
  local found
  while :; do
    found=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null | head -n 1)
    if [ -n "$found" ] || [ "$(now_ms)" -ge "$end" ]; then
      echo "$found"
      return
    fi
    sleep 0.05
  done
}

# windows_named TITLE [--onlyvisible]: the program's X windows with that title. Wine keeps the X
# window of a hidden window, so without the option this also finds one only hidden.
windows_named() {
  local title=$1
  shift
  xdotool search --all "$@" --pid "$app_pid" --name "^$title\$" 2>/dev/null
}

# window_geometry WINDOW: sets X, Y, WIDTH and HEIGHT of the whole window, frame included. Without
# a window manager Wine's X window is the whole window at its Windows position.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
}

# locate_client_area WINDOW CLIENT_WIDTH CLIENT_HEIGHT: sets client_x and client_y, the screen
# place of the client area of the known size. The frame of an overlapped window is the same width
# left, right and at the bottom, with the caption on top, so the client area lies centred
# horizontally and one side frame's width above the bottom edge.
locate_client_area() {
  local X Y WIDTH HEIGHT
  window_geometry "$1"
  local frame=$(((WIDTH - $2) / 2))
  local caption=$((HEIGHT - $3 - 2 * frame))
  if [ "$frame" -lt 0 ] || [ $((WIDTH - $2)) -ne $((2 * frame)) ] || [ "$caption" -le 0 ]; then
    fail "the window is ${WIDTH}x${HEIGHT}: no frame around a $2x$3 client area"
  fi
  client_x=$((X + frame))
  client_y=$((Y + HEIGHT - frame - $3))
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

# wait_for_exit HOW CODE: after HOW the program must end, with exit code CODE.
wait_for_exit() {
  local end=$(($(now_ms) + kStepSeconds * 1000))
  while kill -0 "$app_pid" 2>/dev/null && [ "$(now_ms)" -lt "$end" ]; do
    sleep 0.05
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$app_name still runs ${kStepSeconds} s after $1"
  wait "$app_pid"
  local code=$?
  app_pid=""
  echo "$1 ended $app_name with exit code $code"
  [ "$code" -eq "$2" ] || fail "$app_name ended with exit code $code after $1, expected $2"
}

# message_box CAPTION TEXT: a message box captioned CAPTION is shown, says TEXT and has the focus;
# sets box_window to its X window.
message_box() {
  box_window=$(wait_for_window "$1")
  [ -n "$box_window" ] || fail "no message box '$1' within ${kStepSeconds} s"
  local said
  said=$(wine "$screen_text" "$1" "$kStepSeconds" 2>"$scratch/screen_text-err.txt" </dev/null | tr -d '\r')
  [ "$said" = "$2" ] || fail "the message box '$1' says '$said', expected '$2'"
  echo "a message box '$1' says '$said'"
  focus "$box_window"
}

# dismiss_message_box CAPTION: Enter presses the box's only button, and the box goes.
dismiss_message_box() {
  xdotool key Return
  local end=$(($(now_ms) + kStepSeconds * 1000))
  while [ -n "$(windows_named "$1" --onlyvisible)" ] && [ "$(now_ms)" -lt "$end" ]; do
    sleep 0.05
  done
  [ -n "$(windows_named "$1" --onlyvisible)" ] && fail "the message box '$1' is still shown after Enter"
  echo "Enter dismissed the message box '$1'"
}
