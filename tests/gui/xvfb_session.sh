#!/usr/bin/env bash
# The desktop program in a real X server, driven by real key and mouse events: what only a
# real window shows. Usage: xvfb_session.sh PROGRAM [none|openbox] [SCREENSHOT_FOLDER]
#
# One session: type 1, 2, a (refused) and go on with 3 after the box; paste "1 5" into the
# standard deviation by Shift+Insert and into the sample size by the middle button (refused
# whole); double-click Compute (the viewer must not open the save dialog); Tab to Exit, Enter
# on it, Enter on Yes: the program must end.
# The control-data file then holds what was typed. Exit code 77 when Xvfb or xdotool is missing.
set -uo pipefail
program=$1
wm=${2:-none}
shots=${3:-}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool
start_xvfb
if [[ $wm == openbox ]]; then
  require_tools openbox
  start_openbox
fi
start_program "$program" tarnwick
wait_for 20 visible "^TARNWICK.EXE" || fail "the worksheet did not appear"
sheet=$(window "^TARNWICK.EXE")
sleep 0.5
shot worksheet

# A refused key, then typing goes on where it stopped.
xdotool type --delay 60 "12a"
wait_for 5 visible "^Warning$" || fail "no warning for a refused key"
xdotool key Return
wait_for 5 gone "^Warning$" || fail "the warning stayed"
xdotool type --delay 60 "3"

# "1 5" copied from the notes, pasted into the standard deviation by Shift+Insert: refused.
xdotool mousemove --window "$sheet" 400 122 click 1
xdotool type --delay 40 "1 5"
xdotool key ctrl+a ctrl+c
xdotool mousemove --window "$sheet" 735 219 click 1
xdotool key shift+Insert
wait_for 5 visible "^Warning$" || fail "no warning for pasted text with a blank"
xdotool key Return
wait_for 5 gone "^Warning$" || fail "the warning stayed"
xdotool type --delay 60 "15"
# The same text, still selected in the notes, pasted by the middle button: refused too.
xdotool mousemove --window "$sheet" 735 259 click 2
wait_for 5 visible "^Warning$" || fail "no warning for text pasted by the middle button"
xdotool key Return
wait_for 5 gone "^Warning$" || fail "the warning stayed"
xdotool mousemove --window "$sheet" 735 259 click 1
xdotool type --delay 60 "20"
xdotool mousemove --window "$sheet" 735 299 click 1
xdotool type --delay 60 "70"
shot filled

# Double-click Compute: the viewer appears under the pointer, the second click must not
# press Save Output.
xdotool mousemove --window "$sheet" 110 524 click --repeat 2 --delay 120 1
wait_for 20 visible "^Results viewer: " || fail "the viewer did not appear"
sleep 1.5
shot viewer
visible "^Save" && fail "a double click on Compute opened the save dialog"
visible "^TARNWICK.EXE" && fail "the worksheet stayed"

# Keyboard only: Tab from Return to Worksheet to Exit, Enter presses it, Enter answers Yes.
xdotool key Tab Return
wait_for 5 visible "^Confirm$" || fail "Enter on Exit asked nothing"
shot confirm
xdotool key Return
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Exit from the viewer, then Yes, left the program running"
wait "$app"
status=$?
((status == 0)) || fail "the program ended with status $status: $(cat "$work/log")"

data=$(cat "$work/bin/tarnwick.txt" 2>/dev/null)
[[ $data == "123 15 20 70     " ]] || fail "control data '$data', expected '123 15 20 70     '"
echo "PASS ($wm)"
