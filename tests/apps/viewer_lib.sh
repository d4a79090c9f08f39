# Shared by the real-window tests: a private Xvfb display, the viewer on it, and the moves of a person at the
# mouse. Source it, then call start_display, start_viewer ARGS..., and the helpers below.
#   Needs: $out (the test's output folder), $viewer (the viewer program).
# Exit 77 (skipped) when Xvfb or xdotool is missing.

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/deps.sh test installs it)"
    exit 77
  fi
done

rm -rf "$out"
mkdir -p "$out"
log="$out/viewer.txt"
fail() { echo "FAIL: $*"; echo "--- viewer output"; cat "$log" 2>/dev/null; exit 1; }

xvfb_pid="" viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

start_display() {
  local d
  display=""
  for d in $(seq 91 140); do
    if [ ! -e "/tmp/.X$d-lock" ] && [ ! -e "/tmp/.X11-unix/X$d" ]; then display=":$d"; break; fi
  done
  [ -n "$display" ] || fail "no free X display number"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.txt" 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"
}

# start_viewer ARGS...: the viewer with --print-handles, its output in $log; wx, wy: its window's origin.
start_viewer() {
  : >"$log"
  # Through a pipe, as a program reading the viewer sees it: each line must arrive when it is written.
  "$viewer" "$@" --print-handles --timeout 90 > >(cat >"$log") 2>&1 &
  viewer_pid=$!
  wait_for '^ready' || fail "the viewer did not come up"
  read -r wx wy <<<"$(grep '^window ' "$log" | head -1 | cut -d' ' -f2-)"
  [ -n "${wx:-}" ] || fail "the viewer did not report its window"
  # The window must be mapped before the pointer moves, or its first moves reach nobody. (A search may also fail
  # on a window still being set up: it is asked again.)
  local found=""
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "QOR Surfacic" >/dev/null 2>&1 && { found=1; break; }
    sleep 0.1
  done
  [ -n "$found" ] || fail "no viewer window"
  xdotool mousemove --sync $((wx + 3)) $((wy + 3)); sleep 0.2
  at_x=3 at_y=3
}

# quit_viewer: q, then the viewer's exit status must be 0.
quit_viewer() {
  xdotool key q
  for _ in $(seq 1 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$viewer_pid" 2>/dev/null && fail "the viewer did not quit"
  wait "$viewer_pid"; local status=$?
  viewer_pid=""
  [ "$status" -eq 0 ] || fail "the viewer exited with $status"
}

# wait_for REGEX [COUNT]: until the viewer's output holds COUNT (default 1) lines matching REGEX (5 s at most).
wait_for() {
  local n="${2:-1}"
  for _ in $(seq 1 100); do
    [ "$(grep -c -- "$1" "$log")" -ge "$n" ] && return 0
    sleep 0.05
  done
  return 1
}
count() { grep -c -- "$1" "$log"; }

# The viewer prints where each handle is at start-up and whenever h is pressed; the last report counts.
report() {
  local before
  before=$(count '^handles')
  xdotool key h
  wait_for '^handles' $((before + 1)) || fail "no handle report"
}
handle() { grep "^handle $1 " "$log" | tail -1 | cut -d' ' -f3-; }
menuitem() { grep "^menuitem $1 " "$log" | tail -1 | cut -d' ' -f3-; }
# The last notification line the father received, from the live log.
last_notification() { grep '"type":"notification"' "$out/live/log.jsonl" | tail -1; }
notifications() { grep -c '"type":"notification"' "$out/live/log.jsonl" 2>/dev/null || echo 0; }
# settle: until the father's log stops growing for a moment, so that the next check reads all of an input.
settle() {
  local a b
  for _ in $(seq 1 40); do
    a=$(wc -c <"$out/live/log.jsonl" 2>/dev/null || echo 0)
    sleep 0.05
    b=$(wc -c <"$out/live/log.jsonl" 2>/dev/null || echo 0)
    [ "$a" = "$b" ] && return 0
  done
}
# The moves of a person: at X Y (window pixels), press, release, drag X0 Y0 X1 Y1 (press, four moves, release).
# (--sync waits for the pointer to move: never to where it is already.)
at_x="" at_y=""
at() {
  if [ "$1" != "$at_x" ] || [ "$2" != "$at_y" ]; then xdotool mousemove --sync $((wx + $1)) $((wy + $2)); fi
  at_x="$1" at_y="$2"
  sleep 0.03
}
press() { xdotool mousedown 1; sleep 0.05; }
release() { xdotool mouseup 1; sleep 0.05; }
drag() {
  local i
  at "$1" "$2"; press
  for i in 1 2 3 4; do at $(($1 + ($3 - $1) * i / 4)) $(($2 + ($4 - $2) * i / 4)); done
  release
}
# The father's value in the last notification: value angle|length.
value() { last_notification | sed -e "s/.*\"$1\":\([-0-9.e]*\).*/\1/"; }
