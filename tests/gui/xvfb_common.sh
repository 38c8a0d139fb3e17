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
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=:$(head -n 1 "$work/display")
}

start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# Starts a copy of program $1 named $2 in $work/bin with a home of its own; sets `app`.
start_program() {
  mkdir -p "$work/bin" "$work/home"
  cp "$1" "$work/bin/$2"
  env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$work/bin/$2" >"$work/log" 2>&1 &
  app=$!
  pids+=($app)
}
