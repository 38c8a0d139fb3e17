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

xdotool key F10 Return
wait_for 10 visible "^Print$" || fail "F10, Enter did not print (no print dialog)"
sleep 0.5
xdotool key Return
wait_for 10 gone "^Print$" || fail "the print dialog stayed"
# The page is written after the dialog closes: on a busy machine give it up to 10 s.
printed() {
    pdf=$(ls "$work"/home/*.pdf 2>/dev/null | head -n 1)
    [[ -n $pdf ]] && grep -aq "/Type /Page" "$pdf"
}
for _ in $(seq 50); do printed && break; sleep 0.2; done
printed || fail "no printed PDF in the home folder"
xdotool key alt+s
wait_for 10 visible "^Save" || fail "Alt+S did not open the save dialog"
sleep 1
xdotool key Return
wait_for 10 gone "^Save" || fail "the save dialog stayed"
wait_for 5 grep -q "dissociation" "$work/home/results.txt" || fail "the report was not saved in the home folder"

xdotool key Tab Return
wait_for 5 visible "^Confirm$" || fail "Enter on Exit asked nothing"
xdotool key Return
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Exit from the viewer, then Yes, left the program running"
wait "$app"
status=$?
((status == 0)) || fail "the program ended with status $status: $(cat "$work/log")"

expected="0.1646 0.0778 0.1794 0.1012 0.5841 28 0.0281 0.1001 "
data=$(cat "$work/bin/tarnwick-dissociation.txt" 2>/dev/null)
[[ $data == "$expected" ]] || fail "control data '$data', expected '$expected'"
echo PASS
