#!/usr/bin/env bash
# The two-task program in a real X server with a window manager, by real keys only: the eight
# fields in Tab order, Compute, the viewer, Exit and Yes. The control-data file then holds the
# eight texts. Usage: xvfb_dissociation.sh PROGRAM. Exit code 77 when a tool is missing.
set -uo pipefail
program=$1
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool openbox
start_xvfb
start_openbox
start_program "$program" tarnwick-dissociation
wait_for 20 visible "^TARNWICK-DISSOCIATION.EXE" || fail "the worksheet did not appear"
sleep 0.5

# Field 1 has the focus; Tab leads through fields 2 to 8, then the notes, then Compute.
for text in 0.1646 0.0778 0.1794 0.1012 0.5841 28 0.0281 0.1001; do
  xdotool type --delay 40 "$text"
  xdotool key Tab
done
xdotool key Tab Return
wait_for 30 visible "^Results viewer: TARNWICK-DISSOCIATION.EXE" || fail "the viewer did not appear"
visible "^TARNWICK-DISSOCIATION.EXE" && fail "the worksheet stayed"
sleep 1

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
