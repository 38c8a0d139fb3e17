# Shared by the Xvfb sessions (sourced): a scratch folder cleaned up at exit, an X server on a
# display no other server uses, an optional window manager, a copy of a program started in a
# folder of its own (so its data file lands there), and waiting helpers.
# Callers set `shots` (a folder, or empty) and `wm` (a name for the screenshots) if they like.
: "${shots:=}" "${wm:=session}"

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
shot() { [[ -n $shots ]] && command -v import >/dev/null && import -display "$DISPLAY" -window root "$shots/$wm-$1.png"; true; }
fail() { echo "FAIL: $*"; shot failed; exit 1; }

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

# An X server on a display that no other server uses: Xvfb picks it and writes its number.
# $1: the screen's size (1280x1024 unless given).
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=:$(head -n 1 "$work/display")
}

start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# Runs program $1 (with the arguments after it) with a home of its own, its output in
# $work/log; sets `app`. A caller's QT_FONT_DPI (a large font) is passed on.
run_program() {
  mkdir -p "$work/home"
  env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    QT_QPA_PLATFORM=xcb LANG=C.UTF-8 ${QT_FONT_DPI:+QT_FONT_DPI=$QT_FONT_DPI} "$@" >"$work/log" 2>&1 &
  app=$!
  pids+=($app)
}

# Starts a copy of program $1 named $2 in $work/bin (so its data file lands there); sets `app`.
start_program() {
  mkdir -p "$work/bin"
  cp "$1" "$work/bin/$2"
  run_program "$work/bin/$2"
}

# From the results viewer: F10, Enter prints, and the page lands as a PDF in the home folder
# (written after the dialog closes: on a busy machine give it up to 10 s).
print_from_viewer() {
  xdotool key F10 Return
  wait_for 10 visible "^Print$" || fail "F10, Enter did not print (no print dialog)"
  sleep 0.5
  xdotool key Return
  wait_for 10 gone "^Print$" || fail "the print dialog stayed"
  printed() {
    pdf=$(ls "$work"/home/*.pdf 2>/dev/null | head -n 1)
    [[ -n $pdf ]] && grep -aq "/Type /Page" "$pdf"
  }
  for _ in $(seq 50); do printed && break; sleep 0.2; done
  printed || fail "no printed PDF in the home folder"
}

# From the results viewer: Alt+S, Enter saves the report as results.txt in the home folder,
# which must then hold $1.
save_from_viewer() {
  xdotool key alt+s
  wait_for 10 visible "^Save" || fail "Alt+S did not open the save dialog"
  sleep 1
  xdotool key Return
  wait_for 10 gone "^Save" || fail "the save dialog stayed"
  wait_for 5 grep -q "$1" "$work/home/results.txt" || fail "the report was not saved in the home folder"
}

# From the results viewer: Tab, Enter on Exit, then Yes ends the program with status 0.
exit_from_viewer() {
  xdotool key Tab Return
  wait_for 5 visible "^Confirm$" || fail "Enter on Exit asked nothing"
  xdotool key Return
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "Exit from the viewer, then Yes, left the program running"
  wait "$app" || fail "the program ended with status $?: $(cat "$work/log")"
}

# In worksheet window $1: types the lower triangle's first row $2 and the rest $3 into the
# notes, cuts them (a block copied from another text), opens the "Correlation matrix..." button
# (Panel1 at (12, 143), the button at (16, 250) in it), pastes them there with Ctrl+V, shoots
# $4 and accepts with Alt+R.
paste_matrix_from_notes() {
  xdotool mousemove --window "$1" 300 120 click 1
  sleep 0.3
  xdotool type --delay 40 "$2"
  xdotool key Return
  xdotool type --delay 40 "$3"
  xdotool key ctrl+a ctrl+x
  xdotool mousemove --window "$1" 120 411 click 1
  wait_for 10 visible "^Correlation matrix$" || fail "the matrix button opened no window"
  sleep 0.5
  xdotool key ctrl+v
  sleep 0.3
  shot "$4"
  xdotool key alt+r
  wait_for 10 gone "^Correlation matrix$" || fail "Return did not accept the matrix"
  sleep 0.3
}

# Alt+C computes; the viewer of program title $1 must appear, else the failure names $2.
compute_to_viewer() {
  xdotool key alt+c
  wait_for 60 visible "^Results viewer: $1" || fail "$2: $(cat "$work/log")"
  sleep 1
}

# From the viewer: Alt+S saves as second.txt, which must be the report saved first (else $1).
save_again_same_report() {
  xdotool key alt+s
  wait_for 10 visible "^Save" || fail "Alt+S did not open the save dialog again"
  sleep 1
  xdotool key ctrl+a
  xdotool type --delay 40 "second.txt"
  xdotool key Return
  wait_for 10 gone "^Save" || fail "the second save dialog stayed"
  wait_for 5 test -s "$work/home/second.txt" || fail "the second report was not saved"
  cmp -s "$work/home/results.txt" "$work/home/second.txt" || fail "$1"
}
