#!/usr/bin/env bash
# The power program in a real X server with a window manager, by real keys only: mean, SD and
# expected score, Tab past n, a target power, Enter computes; the viewer shows the smallest
# control sample and the power curve; F10 and Enter print (to a PDF in the home folder). Alt+R
# returns to the worksheet, where Alt+T and Down on the chooser put the difference tests'
# worksheet in its place: the correlation, n and the simulated studies in the fields, Tab past
# the lists into the grid for the tasks' means, SDs and expected scores, Alt+C computes. Alt+S
# and Enter save the report; then Exit and Yes. Each family's control data are in its own file.
# Usage: xvfb_power.sh PROGRAM. Exit code 77 when a tool is missing.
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

# Back on the worksheet, the chooser's next family: the difference tests.
xdotool key alt+r
wait_for 10 visible "^TARNWICK-POWER.EXE" || fail "Alt+R did not return to the worksheet"
sleep 0.5
xdotool key alt+t Down
sleep 1
shot difference
# The focus is in the first field of the worksheet shown: r, n, the target and alpha left
# blank, the simulated studies; then past the three lists into the grid's first cell.
for text in 0.5 16 "" "" 20000; do
  [[ -n $text ]] && xdotool type --delay 40 "$text"
  xdotool key Tab
done
xdotool key Tab Tab Tab
for text in "" 100 15 70 "" 50 10 50; do
  [[ -n $text ]] && xdotool type --delay 40 "$text"
  xdotool key Tab
done
shot difference-typed
compute_to_viewer TARNWICK-POWER.EXE "Alt+C on the difference worksheet showed no viewer"
shot difference-viewer

save_from_viewer "The smallest control sample that gives a power of at least 50.00% is 7 controls."
grep -q "the revised standardised difference test finds a significant difference" "$work/home/results.txt" ||
  fail "the saved report has no difference power"
[[ -f $work/home/results.svg ]] || fail "the power curve was not saved beside the report"

exit_from_viewer

data=$(cat "$work/bin/tarnwick-power.txt" 2>/dev/null)
[[ $data == "100 15 "* ]] || fail "control data '$data', expected the mean and SD first"
data=$(cat "$work/bin/tarnwick-power-difference.txt" 2>/dev/null)
[[ $data == "0.5 16 "* ]] || fail "difference control data '$data', expected r and n first"
echo PASS
