#!/usr/bin/env bash
# The shipped explorer's title, read from outside while it computes: "=" doubles the detail and
# recomputes, so the pictures take longer and longer until one lasts long enough to be seen
# polling the X window's name. That one must read "Quorral [Computing Level]", the title "Quorral"
# must come back afterwards, and Alt+F4, waiting in the queue meanwhile, must end the explorer.
#   explorer_title_e2e.sh EXPLORER_EXE SCRATCH_FOLDER
# The display and the Wine prefix come from tests/win/run-wine-tests.sh.
set -uo pipefail

case_name=computing_title
exe=$(realpath -m "${1:?usage: explorer_title_e2e.sh EXPLORER_EXE SCRATCH_FOLDER}")
scratch=$(realpath -m "${2:?}")/$case_name
# Read by e2e_support.sh.
# shellcheck disable=SC2034
app_name="the explorer" screen_text=""

readonly kMainTitle='Quorral'
readonly kComputingTitle='Quorral [Computing Level]'
readonly kStepSeconds=20
# Each "=" is watched this long before the next: a picture that lasts longer is seen computing.
readonly kWatchMs=400
# Detail 200 doubled this often is 200 * 2^16: minutes on one processor, seconds on many.
readonly kMostPresses=16

# shellcheck source=e2e_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/e2e_support.sh"

check_environment
[ -f "$exe" ] || fail "the explorer $exe is missing"
start_app "$scratch" "$exe"
main_window=$(wait_for_window "$kMainTitle")
[ -n "$main_window" ] || fail "no visible window '$kMainTitle' within ${kStepSeconds} s"

seen=""
presses=0
while [ -z "$seen" ] && [ "$presses" -lt "$kMostPresses" ]; do
  focus "$main_window"
  xdotool key equal
  presses=$((presses + 1))
  end=$(($(now_ms) + kWatchMs))
  while [ "$(now_ms)" -lt "$end" ]; do
    if [ "$(xdotool getwindowname "$main_window" 2>/dev/null)" = "$kComputingTitle" ]; then
      seen=$(now_ms)
      break
    fi
    sleep 0.02
  done
done
[ -n "$seen" ] || fail "the title never read '$kComputingTitle' in $presses pictures, each slower than the last"
echo "the title read '$kComputingTitle' during the picture of detail $((200 << presses))"

# The picture ends; the title reads "Quorral" again, and stays so.
end=$(($(now_ms) + kStepSeconds * 1000))
while [ "$(xdotool getwindowname "$main_window" 2>/dev/null)" != "$kMainTitle" ]; do
  [ "$(now_ms)" -lt "$end" ] || fail "the title still reads '$kComputingTitle' after ${kStepSeconds} s"
  sleep 0.02
done
echo "the title read '$kMainTitle' again $(($(now_ms) - seen)) ms later"
xdotool key alt+F4
wait_for_exit "Alt+F4 after the pictures" 0
echo "passed: $case_name"
