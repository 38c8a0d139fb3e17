#!/usr/bin/env bash
# A large font on a small screen: 144 dpi (a scale of 1.5) on a 1024x768 screen with a window
# manager. The worksheet and the results viewer, 1188x860 at that scale, must each fit the
# screen whole, title bar and all, and scroll where they cannot shrink: the fields are typed,
# Alt+C computes from the scrolled window, the viewer appears whole, Alt+S saves the report,
# and Exit and Yes end the program. Then the battery program's worksheet fits as well.
# Usage: xvfb_small_screen.sh PROGRAM BATTERY-PROGRAM [SCREENSHOT_FOLDER]. Exit code 77 when a tool is missing.
set -uo pipefail
program=$1
battery=$2
shots=${3:-}
wm=small-screen
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool openbox
start_xvfb 1024x768
start_openbox
export QT_FONT_DPI=144

# Whole on the 1024x768 screen: the window's frame (openbox's title bar) from its top-left
# corner to its bottom-right one.
fits() {
  local id=$1 name=$2 x y w h
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  ((w > 600 && h > 400)) || fail "$name is $w x $h: not the form at a scale of 1.5"
  ((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768)) || fail "$name at $x,$y is $w x $h: not whole on the 1024x768 screen"
  echo "$name: $w x $h at $x,$y"
}

start_program "$program" tarnwick
wait_for 20 visible "^TARNWICK.EXE" || fail "the worksheet did not appear"
sleep 1
sheet=$(window "^TARNWICK.EXE")
fits "$sheet" worksheet
shot worksheet
xdotool type --delay 40 "100"
xdotool key Tab
xdotool type --delay 40 "15"
xdotool key Tab
xdotool type --delay 40 "20"
xdotool key Tab
xdotool type --delay 40 "70"
compute_to_viewer TARNWICK.EXE "Alt+C from the fitted worksheet opened no viewer"
fits "$(window "^Results viewer: TARNWICK.EXE")" viewer
shot viewer
save_from_viewer "TARNWICK.EXE"
exit_from_viewer
[[ $(cat "$work/bin/tarnwick.txt" 2>/dev/null) == "100 15 20      " ]] || fail "the typed controls were not kept"

start_program "$battery" tarnwick-battery
wait_for 20 visible "^TARNWICK-BATTERY.EXE" || fail "the battery worksheet did not appear"
sleep 1
fits "$(window "^TARNWICK-BATTERY.EXE")" "battery worksheet"
shot battery
echo PASS
