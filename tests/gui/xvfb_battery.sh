#!/usr/bin/env bash
# The battery program in a real X server with a window manager, by real keys and clicks: the
# number of tests, then the battery typed into the grid with Tab from cell to cell; the matrix
# typed into the notes, cut with Ctrl+X and pasted with Ctrl+V into the matrix window; Compute;
# F10 and Enter print (no printer: the print dialog's Enter prints to a PDF in the home
# folder); Alt+S and Enter save the report with its chart beside it; Exit and Yes. The control
# data then hold the norms and correlations as typed; a restart finds them, and the next
# patient's scores alone compute the same report again.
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
printf '%s\n' name,mean,sd,score Memory,100,15,70 Speed,10,3,4.5 Naming,50.25,9.5,48 >"$work/tests.csv"
printf '%s\n' 1 0.5841,1 0.3,0.25,1 >"$work/r.csv"
"$cli" battery --tests "$work/tests.csv" --correlations "$work/r.csv" >"$work/cli.txt" || fail "tarnwick-cli battery failed"
tr -d '\r' <"$work/home/results.txt" | cmp -s - "$work/cli.txt" || fail "the desktop report differs from tarnwick-cli battery's"
echo PASS
