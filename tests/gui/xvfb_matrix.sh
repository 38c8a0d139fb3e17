#!/usr/bin/env bash
# The matrix window in a real X server with a window manager, by real events: a block copied
# with Ctrl+C from another window and pasted with Ctrl+V into the grid, one cell typed, Return
# by its Alt key. The harness then writes the accepted matrix, which must be the pasted one
# with the typed cell and its mirror. Usage: xvfb_matrix.sh HARNESS. Exit code 77 when a tool
# is missing.
set -uo pipefail
harness=$1
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool openbox
start_xvfb
start_openbox

out=$work/matrix.csv
block=$'1\t0,5\t0,3\n0,5\t1\t-0,25\n0,3\t-0,25\t1\n'
run_program "$harness" "$out" "$block"
wait_for 20 visible "^TARNWICK.EXE" || fail "the worksheet did not appear"
wait_for 10 visible "^Clipboard source" || fail "the source window did not appear"
sleep 0.5

xdotool windowactivate --sync "$(window "^Clipboard source")"
xdotool key ctrl+a ctrl+c
worksheet=$(window "^TARNWICK.EXE")
xdotool windowactivate --sync "$worksheet"
# The worksheet's "Correlation matrix..." button: Panel1 at (12, 143), the button at (16, 250) in it.
xdotool mousemove --window "$worksheet" 120 411 click 1
wait_for 10 visible "^Correlation matrix$" || fail "the matrix button opened no window"
sleep 0.5
shot matrix-open

# The grid has the focus on row 2, column 1: paste, then go to row 3, column 2 and type.
xdotool key ctrl+v
sleep 0.3
xdotool key Down Right
xdotool type --delay 40 "0.45"
xdotool key Return
sleep 0.3
shot matrix-filled
xdotool key alt+r

for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Return did not accept the matrix: $(cat "$work/log")"
wait "$app"
status=$?
((status == 0)) || fail "the harness ended with status $status: $(cat "$work/log")"

expected=$',Memory,Speed,Naming\nMemory,1,0.5,0.3\nSpeed,0.5,1,0.45\nNaming,0.3,0.45,1'
got=$(cat "$out" 2>/dev/null)
[[ $got == "$expected" ]] || fail "accepted matrix '$got', expected '$expected'"
echo PASS
