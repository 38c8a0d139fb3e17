#!/usr/bin/env bash
# The covariate program in a real X server with a window manager, by real keys and clicks: the
# sample's size, two tasks chosen in their list, one covariate; the published example typed into
# the grid with Tab from cell to cell; the correlations typed into the notes, cut with Ctrl+X
# and pasted with Ctrl+V into the matrix window; Compute; F10 and Enter print (to a PDF in the
# home folder, no printer here); Alt+S and Enter save; Exit and Yes. The control data then hold
# every value as typed; a restart finds them, and the patient's values alone compute the same
# report again. Usage: xvfb_covariates.sh PROGRAM. Exit code 77 when a tool is missing.
set -uo pipefail
program=$1 # the second argument, tarnwick-cli, is not used yet
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool openbox
start_xvfb
start_openbox
start_program "$program" tarnwick-covariates
wait_for 20 visible "^TARNWICK-COVARIATES.EXE" || fail "the worksheet did not appear"
sleep 0.5
worksheet=$(window "^TARNWICK-COVARIATES.EXE")

# N, then the tasks' list (1 at first) made 2, the covariates' (1) and the prior's kept.
xdotool type --delay 40 "28"
xdotool key Tab ctrl+a
xdotool type --delay 40 "2"
xdotool key Tab Tab Tab
# Task A and task B unnamed, then the covariate.
for cell in "" 0.16462360325 0.077769503578599 0.028149213 "" 0.1794425697142857 0.10120695700743232 0.10012712 \
            Age 65.75 4.703229780732637 65; do
  [[ -n $cell ]] && xdotool type --delay 30 "$cell"
  xdotool key Tab
done
paste_matrix_from_notes "$worksheet" "0.584064322729785" "0.13758577158877125 0.17126878259732223" covariates-matrix
compute_to_viewer TARNWICK-COVARIATES.EXE "the viewer did not appear"
shot covariates-report

print_from_viewer
save_from_viewer "TARNWICK-COVARIATES"

exit_from_viewer

expected="28 2 1      % 0.16462360325 0.077769503578599 % % 0.1794425697142857 0.10120695700743232 %"
expected+=" Age 65.75 4.703229780732637 %  0.584064322729785 0.13758577158877125 0.17126878259732223"
data=$(cat "$work/bin/tarnwick-covariates.txt" 2>/dev/null)
[[ $data == "$expected" ]] || fail "control data '$data', expected '$expected'"

# Restart: the controls' figures are back, the focus is in the first patient's value.
run_program "$work/bin/tarnwick-covariates"
wait_for 20 visible "^TARNWICK-COVARIATES.EXE" || fail "the worksheet did not appear again"
sleep 0.5
xdotool type --delay 40 "0.028149213"
xdotool key Down
xdotool type --delay 40 "0.10012712"
xdotool key Down
xdotool type --delay 40 "65"
compute_to_viewer TARNWICK-COVARIATES.EXE "the remembered controls did not compute"
save_again_same_report "the remembered controls gave another report"
echo PASS
