#!/usr/bin/env bash
# The power program in a real X server with a window manager, by real keys only: mean, SD and
# expected score, Tab past n, a target power, Enter computes; the viewer shows the smallest
# control sample and the power curve; F10 and Enter print (to a PDF in the home folder); Alt+S
# and Enter save the report; then Exit and Yes. The control-data file then starts with the mean
# and SD. Usage: xvfb_power.sh PROGRAM. Exit code 77 when a tool is missing.
set -uo pipefail
program=$1
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool openbox
start_xvfb
start_openbox
start_program "$program" tarnwick-power
wait_for 20 visible "^TARNWICK-POWER.EXE" || fail "the worksheet did not appear"
sleep 0.5

# Field 1 has the focus; n (field 4) is left blank for the target power in field 5.
for text in 100 15 70 "" 0.5; do
  [[ -n $text ]] && xdotool type --delay 40 "$text"
  [[ $text == 0.5 ]] || xdotool key Tab
done
xdotool key Return
wait_for 30 visible "^Results viewer: TARNWICK-POWER.EXE" || fail "the viewer did not appear"
visible "^TARNWICK-POWER.EXE" && fail "the worksheet stayed"
sleep 1
shot viewer

print_from_viewer
save_from_viewer "The smallest control sample that gives a power of at least 50.00% is 7 controls."
[[ -f $work/home/results.svg ]] || fail "the power curve was not saved beside the report"

exit_from_viewer

data=$(cat "$work/bin/tarnwick-power.txt" 2>/dev/null)
[[ $data == "100 15 "* ]] || fail "control data '$data', expected the mean and SD first"
echo PASS
