#!/usr/bin/env bash
# The battery program in a real X server with a window manager, by real keys and clicks: the
# number of tests, then the battery typed into the grid with Tab from cell to cell, the count
# retyped (the tests stay), "1,234" pasted into a mean (asked about); the matrix
# typed into the notes, cut with Ctrl+X and pasted with Ctrl+V into the matrix window; Compute;
# F10 and Enter print (no printer: the print dialog's Enter prints to a PDF in the home
# folder); Alt+S and Enter save the report with its chart beside it; Exit and Yes. The control
# data then hold the norms and correlations as typed; a restart finds them, and the next
# patient's scores alone compute the same report again; Clear Data then asks first.
# The saved report is the one `tarnwick-cli battery` prints for the same files.
# Usage: xvfb_battery.sh PROGRAM TARNWICK-CLI. Exit code 77 when a tool is missing.
set -uo pipefail
program=$1
cli=$2
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool openbox
start_xvfb
start_openbox
start_program "$program" tarnwick-battery
wait_for 20 visible "^TARNWICK-BATTERY.EXE" || fail "the worksheet did not appear"
sleep 0.5
worksheet=$(window "^TARNWICK-BATTERY.EXE")

# The number of tests, Tab over the cut-off (5) into the grid's first cell, then the rows.
xdotool type --delay 40 "3"
xdotool key Tab Tab
for cell in Memory 100 15 70 Speed 10 3 4.5 Naming 50.25 9.5 48; do
  xdotool type --delay 40 "$cell"
  xdotool key Tab
done
# The count retyped: 3 as 20, through "2" (itself a count), then back to 3; the three tests
# stay (the control data at the end hold them all).
count_field() { xdotool mousemove --window "$worksheet" 735 179 click 1; xdotool key ctrl+a; }
count_field
xdotool type --delay 100 "20"
shot battery-count-typed
xdotool key Tab
count_field
xdotool type --delay 100 "3"
xdotool key Tab
# "1,234" copied from the notes and pasted onto the mean of test 1: asked about, not read.
xdotool mousemove --window "$worksheet" 300 120 click 1
xdotool type --delay 40 "1,234"
xdotool key ctrl+a ctrl+x
xdotool mousemove --window "$worksheet" 535 262 click 1
xdotool key ctrl+v
wait_for 5 visible "^Warning$" || fail "a pasted 1,234 was taken without a question"
shot battery-thousands
xdotool key Return
wait_for 5 gone "^Warning$" || fail "the warning stayed"
# The correlations' lower triangle typed into the notes and cut from there: a block copied
# from another text.
paste_matrix_from_notes "$worksheet" "0.5841" "0.3 0.25" battery-matrix
compute_to_viewer TARNWICK-BATTERY.EXE "the viewer did not appear"
shot battery-report

print_from_viewer
save_from_viewer "TARNWICK-BATTERY"
wait_for 5 grep -q "<svg" "$work/home/results.svg" || fail "no chart saved beside the report"

exit_from_viewer

expected="3 5       Memory 100 15 % Speed 10 3 % Naming 50.25 9.5 %  0.5841 0.3 0.25"
data=$(cat "$work/bin/tarnwick-battery.txt" 2>/dev/null)
[[ $data == "$expected" ]] || fail "control data '$data', expected '$expected'"

# Restart: the norms and correlations are back, the focus is in the first score's cell.
run_program "$work/bin/tarnwick-battery"
wait_for 20 visible "^TARNWICK-BATTERY.EXE" || fail "the worksheet did not appear again"
sleep 0.5
xdotool type --delay 40 "70"
xdotool key Down
xdotool type --delay 40 "4.5"
xdotool key Down
xdotool type --delay 40 "48"
# Alt+C computes with the last score still in its cell's editor.
compute_to_viewer TARNWICK-BATTERY.EXE "the remembered norms did not compute"
save_again_same_report "the remembered battery gave another report"
# Clear Data asks before it erases a battery; Enter gives the default answer, No, which keeps
# everything.
xdotool key alt+r
wait_for 10 visible "^TARNWICK-BATTERY.EXE" || fail "Return did not show the worksheet"
sleep 0.5
xdotool key alt+l
wait_for 5 visible "^Confirm$" || fail "Clear Data erased the battery without asking"
shot battery-clear-asks
xdotool key Return
wait_for 5 gone "^Confirm$" || fail "the question stayed"
[[ $(cat "$work/bin/tarnwick-battery.txt" 2>/dev/null) == "$expected" ]] || fail "No to Clear Data lost the control data"
printf '%s\n' name,mean,sd,score Memory,100,15,70 Speed,10,3,4.5 Naming,50.25,9.5,48 >"$work/tests.csv"
printf '%s\n' 1 0.5841,1 0.3,0.25,1 >"$work/r.csv"
"$cli" battery --tests "$work/tests.csv" --correlations "$work/r.csv" >"$work/cli.txt" || fail "tarnwick-cli battery failed"
tr -d '\r' <"$work/home/results.txt" | cmp -s - "$work/cli.txt" || fail "the desktop report differs from tarnwick-cli battery's"
echo PASS
