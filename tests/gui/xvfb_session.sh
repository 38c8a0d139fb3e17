#!/usr/bin/env bash
# The desktop program in a real X server, driven by real key and mouse events: what only a
# real window shows. Usage: xvfb_session.sh PROGRAM [none|openbox] [SCREENSHOT_FOLDER]
#
# One session: type 1, 2, a (refused): after the box the caret stays after "12" and nothing is
# selected, so typing 3 gives 123; paste "1 5" into the standard deviation by Shift+Insert and into the sample
# size by the middle button (refused whole); drag "20" from the notes onto the sample size
# (it goes in once, and the drag ends: the next click does not drop it again); double-click
# Compute (the viewer must not open the save dialog); Tab to Exit, Enter on it: with the
# report unsaved it asks to save it; Escape keeps the program; Alt+F4 (with openbox; Exit
# again without) asks again, and Enter
# (Save) opens the save dialog in the home folder (no documents folder there); Enter saves
# the report there and the program ends.
# The control-data file then holds what was typed, the saved report its lines. Exit code 77 when Xvfb or xdotool is missing.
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

# A refused key changes nothing: after the box typing goes on at the caret (12, a, 3 is 123).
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
# "20" typed into the notes and dragged onto the empty sample size: it goes in once, and the
# next click (into the score) neither drops it again nor is lost to a drag that never ended.
xdotool mousemove --window "$sheet" 735 259 click 1
xdotool key BackSpace
xdotool mousemove --window "$sheet" 400 122 click 1
xdotool key ctrl+a
xdotool type --delay 40 "20"
xdotool key ctrl+a
sleep 0.3
xdotool mousemove --window "$sheet" 118 122 mousedown 1
sleep 0.2
for x in 200 400 600 700; do xdotool mousemove --window "$sheet" "$x" 220; sleep 0.1; done
xdotool mousemove --window "$sheet" 735 259
sleep 0.3
xdotool mouseup 1
sleep 0.5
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

# Keyboard only: Tab from Return to Worksheet to Exit, Enter presses it: the report is not
# saved, so it asks to save it; Escape (Cancel) keeps the program.
xdotool key Tab Return
wait_for 5 visible "^Confirm$" || fail "Enter on Exit asked nothing"
shot confirm
xdotool key Escape
wait_for 5 gone "^Confirm$" || fail "the question stayed"
sleep 0.5
kill -0 "$app" 2>/dev/null || fail "Cancel ended the program"
# Alt+F4 on the viewer (Exit again without a window manager, which gives Alt+F4) asks the
# same; Save opens the save dialog in the home folder.
if [[ $wm == openbox ]]; then xdotool key alt+F4; else xdotool key Return; fi
wait_for 5 visible "^Confirm$" || fail "Alt+F4 with an unsaved report asked nothing"
xdotool key Return
wait_for 10 visible "^Save" || fail "Save did not open the save dialog"
sleep 1
xdotool key Return
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "saving the report, then Alt+F4, left the program running"
wait "$app"
status=$?
((status == 0)) || fail "the program ended with status $status: $(cat "$work/log")"
wait_for 5 grep -q "Bayesian" "$work/home/results.txt" || fail "the report was not saved in the home folder"

data=$(cat "$work/bin/tarnwick.txt" 2>/dev/null)
[[ $data == "123 15 20      " ]] || fail "control data '$data', expected '123 15 20      '"
echo "PASS ($wm)"
