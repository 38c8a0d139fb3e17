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
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; shot failed; exit 1; }
shot() { [[ -n $shots ]] && command -v import >/dev/null && import -display "$DISPLAY" -window root "$shots/$wm-$1.png"; true; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null; }
gone() { ! xdotool search --onlyvisible --name "$1"; }
window() { xdotool search --onlyvisible --name "$1" | head -n 1; }

# A display that no other server uses: Xvfb picks it and writes its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")
if [[ $wm == openbox ]]; then
  command -v openbox >/dev/null || { echo "skipped: openbox is not installed"; exit 77; }
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

# A copy of the program in a folder of its own, so that its data file lands there.
mkdir -p "$work/bin" "$work/home"
cp "$program" "$work/bin/tarnwick"
env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$work/bin/tarnwick" >"$work/log" 2>&1 &
app=$!
pids+=($app)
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
