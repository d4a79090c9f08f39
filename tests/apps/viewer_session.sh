#!/usr/bin/env bash
# Drives the viewer in a real (virtual) X display as a person would: hover and drag a handle, double-click the
# label and type a value, open and close a context menu, quit. Then replays the recorded session with the player
# and checks that the father command received exactly the same notifications.
#   viewer_session.sh VIEWER PLAYER SCENARIO OUTDIR
# Exit 77 (skipped) when Xvfb or xdotool is missing.
set -u
viewer="$1" player="$2" scenario="$3" out="$4"

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/deps.sh test installs it)"
    exit 77
  fi
done

rm -rf "$out"
mkdir -p "$out"
fail() { echo "FAIL: $*"; echo "--- viewer output"; cat "$out/viewer.txt" 2>/dev/null; exit 1; }

display=""
for d in $(seq 91 140); do
  if [ ! -e "/tmp/.X$d-lock" ] && [ ! -e "/tmp/.X11-unix/X$d" ]; then display=":$d"; break; fi
done
[ -n "$display" ] || fail "no free X display number"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.txt" 2>&1 &
xvfb_pid=$!
viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"

"$viewer" "$scenario" --record "$out/recorded.json" --out "$out/live" --print-handles --timeout 90 >"$out/viewer.txt" 2>&1 &
viewer_pid=$!
for _ in $(seq 1 100); do grep -q '^ready' "$out/viewer.txt" && break; sleep 0.1; done
grep -q '^ready' "$out/viewer.txt" || fail "the viewer did not come up"
# Absolute screen positions: the window's own origin as the viewer reports it, not a window id that a search
# might match twice.
read -r wx wy <<<"$(grep '^window ' "$out/viewer.txt" | head -1 | cut -d' ' -f2-)"
[ -n "${wx:-}" ] || fail "the viewer did not report its window"
xdotool search --sync --onlyvisible --name "QOR Surfacic" >/dev/null 2>&1 || fail "no viewer window"

# The viewer prints where each handle is at start-up and again whenever h is pressed; the last report counts.
handle() { grep "^handle $1 " "$out/viewer.txt" | tail -1 | cut -d' ' -f3-; }
report() {
  local before
  before=$(grep -c '^handles' "$out/viewer.txt")
  xdotool key h
  for _ in $(seq 1 50); do [ "$(grep -c '^handles' "$out/viewer.txt")" -gt "$before" ] && break; sleep 0.1; done
}
at() { xdotool mousemove --sync $((wx + $1)) $((wy + $2)); sleep 0.15; }

read -r lx ly <<<"$(handle Push.length)"
[ -n "${lx:-}" ] || fail "the viewer did not report the translator's length handle"
at 5 5
at "$lx" "$ly"
xdotool mousedown 1; sleep 0.15
for dy in 10 20 30 40; do at "$lx" $((ly - dy)); done
xdotool mouseup 1; sleep 0.3

report
read -r tx ty <<<"$(handle Push.label)"
[ -n "${tx:-}" ] || fail "the viewer did not report the translator's label"
at "$tx" "$ty"
xdotool click --repeat 2 --delay 60 1; sleep 0.5
xdotool type --delay 50 "25"; xdotool key Return; sleep 0.3

report
read -r lx ly <<<"$(handle Push.length)"
# Lock the length from the handle's context menu, then try to drag it: it must not move.
at "$lx" "$ly"
xdotool click 3; sleep 0.3
report
read -r mx my <<<"$(grep '^menuitem LockUnlockButton ' "$out/viewer.txt" | tail -1 | cut -d' ' -f3-)"
[ -n "${mx:-}" ] || fail "the context menu did not offer LockUnlockButton"
at "$mx" "$my"
xdotool click 1; sleep 0.3
at "$lx" "$ly"
xdotool mousedown 1; sleep 0.15
for dy in 10 20 30; do at "$lx" $((ly - dy)); done
xdotool mouseup 1; sleep 0.2

# A menu opened and closed with Escape.
at "$lx" "$ly"
xdotool click 3; sleep 0.3
xdotool key Escape; sleep 0.2
xdotool key q

for _ in $(seq 1 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewer_pid" 2>/dev/null && fail "the viewer did not quit"
wait "$viewer_pid"; status=$?
viewer_pid=""
[ "$status" -eq 0 ] || fail "the viewer exited with $status"
[ -f "$out/recorded.json" ] || fail "no recording"
grep -q '"press"' "$out/recorded.json" || fail "the drag was not recorded"
grep -q '"double-click"' "$out/recorded.json" || fail "the double-click was not recorded"
grep -q '"right-click"' "$out/recorded.json" || fail "the right-click was not recorded"
grep -q '"value": 25' "$out/recorded.json" || fail "the typed value was not recorded"
grep -q '"choose": "LockUnlockButton"' "$out/recorded.json" || fail "the menu choice was not recorded by name"

"$player" "$out/recorded.json" --out "$out/replay" --quiet >"$out/player.txt" 2>&1 || fail "the replay failed: $(cat "$out/player.txt")"

notifications() { grep '"type":"notification"' "$1" | sed -e 's/"seq":[0-9]*,//' -e 's/"step":[0-9]*,//'; }
notifications "$out/live/log.jsonl" >"$out/live.txt"
notifications "$out/replay/log.jsonl" >"$out/replay.txt"
[ -s "$out/live.txt" ] || fail "the father received nothing during the session"
grep -q 'EndManipulate' "$out/live.txt" || fail "the drag did not reach the father"
grep '"mode":"Edit"' "$out/live.txt" | grep -q '"length":25.0' || fail "the typed value did not reach the father"
diff -u "$out/live.txt" "$out/replay.txt" || fail "the replay differs from the session"
# The locked length did not follow the last drag: the last length the father saw is the typed one.
tail -1 "$out/live.txt" | grep -q '"length":25.0' || fail "the locked length moved"
echo "viewer session: $(wc -l <"$out/live.txt") notifications, replayed identically"
