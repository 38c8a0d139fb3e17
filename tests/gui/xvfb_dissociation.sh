#!/usr/bin/env bash
# The two-task program in a real X server with a window manager, by real keys only: the eight
# fields in Tab order, Compute, the viewer, Exit and Yes. The control-data file then holds the
# eight texts. Usage: xvfb_dissociation.sh PROGRAM. Exit code 77 when a tool is missing.
set -uo pipefail
program=$1
for tool in Xvfb xdotool openbox; do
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
fail() { echo "FAIL: $*"; exit 1; }
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

mkdir -p "$work/bin" "$work/home"
cp "$program" "$work/bin/tarnwick-dissociation"
env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$work/bin/tarnwick-dissociation" >"$work/log" 2>&1 &
app=$!
pids+=($app)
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
