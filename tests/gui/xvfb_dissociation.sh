#!/usr/bin/env bash
# The two-task program in a real X server with a window manager, by real keys only: the eight
# fields in Tab order, Enter in the last one computes, the viewer; F10 and Enter print (no printer here: the print
# dialog, whose Enter prints to a PDF file in the home folder); Alt+S and Enter save the
# report in the home folder (no documents folder); then Exit and Yes, with nothing unsaved.
# The control-data file then holds the eight texts. Usage: xvfb_dissociation.sh PROGRAM. Exit code 77 when a tool is missing.
set -uo pipefail
program=$1
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool openbox
start_xvfb
start_openbox
start_program "$program" tarnwick-dissociation
wait_for 20 visible "^TARNWICK-DISSOCIATION.EXE" || fail "the worksheet did not appear"
sleep 0.5

# Field 1 has the focus; Tab leads through fields 2 to 8.
# Enter in the last field computes (Compute is the default button).
for text in 0.1646 0.0778 0.1794 0.1012 0.5841 28 0.0281 0.1001; do
  xdotool type --delay 40 "$text"
  [[ $text == 0.1001 ]] || xdotool key Tab
done
xdotool key Return
wait_for 30 visible "^Results viewer: TARNWICK-DISSOCIATION.EXE" || fail "the viewer did not appear"
visible "^TARNWICK-DISSOCIATION.EXE" && fail "the worksheet stayed"
sleep 1

print_from_viewer
save_from_viewer "dissociation"

exit_from_viewer

expected="0.1646 0.0778 0.1794 0.1012 0.5841 28   "
data=$(cat "$work/bin/tarnwick-dissociation.txt" 2>/dev/null)
[[ $data == "$expected" ]] || fail "control data '$data', expected '$expected'"
echo PASS
