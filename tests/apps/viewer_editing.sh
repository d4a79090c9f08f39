#!/usr/bin/env bash
# Editing in a real (virtual) X display as a person does it, then the recording replayed by the player:
#  - the pointer's shape over a handle, while dragging and over a locked handle;
#  - Escape during a drag puts the value of the press back, and the father hears the end and the value change;
#  - Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo a drag, a typed value, an invert and a lock, and the father
#    is told of the values;
#  - a value typed with its unit lands, one out of range is held at the range's end and the entry says so, Tab
#    moves to the next value of the same manipulator;
#  - a wheel zoom to the limit is no error; the whole session replays to the same notifications.
#   viewer_editing.sh VIEWER PLAYER SCENARIO OUTDIR
set -u
viewer="$1" player="$2" scenario="$3" out="$4"
source "$(dirname "$0")/viewer_lib.sh"

start_display
start_viewer "$scenario" --record "$out/recorded.json" --out "$out/live"
expect_last() { settle; last_notification | grep -q "$1" || fail "$2: the father last heard $(last_notification)"; }
key() { xdotool key "$1"; sleep 0.05; }

# Cursor shapes: a hand over a handle, the move cross while dragging.
at 5 5
read -r ax ay <<<"$(handle Turn.angle)"
at "$ax" "$ay"
wait_for '^cursor hand' || fail "no hand cursor over a handle"
press
wait_for '^cursor move' || fail "no move cursor while dragging"

# Escape during the drag: the angle of the press comes back.
for i in 1 2 3 4; do at $((ax - 15 * i)) $((ay - 10 * i)); done
settle
last_notification | grep -q '"mode":"Manipulate"' || fail "the drag did not move the angle"
key Escape
expect_last '"mode":"ValueChange".*"angle":30.0' "Escape"
grep '"type":"notification"' "$out/live/log.jsonl" | tail -2 | head -1 | grep -q '"mode":"EndManipulate".*"angle":30.0' ||
  fail "the cancelled drag did not end with the old angle"
wait_for '^status Cancelled: drag of Turn.angle' || fail "the status line does not say the drag was cancelled"
n=$(notifications); release; at 300 200; settle
[ "$(notifications)" -eq "$n" ] || fail "the release after Escape reached the father"

# A drag, undone and redone.
drag "$ax" "$ay" $((ax - 120)) $((ay - 80))
expect_last '"mode":"EndManipulate"' "drag"
dragged=$(value angle)
[ "$dragged" != "30.0" ] || fail "the drag left the angle at 30"
key ctrl+z
expect_last '"mode":"ValueChange".*"angle":30.0' "undo of the drag"
wait_for "^status Undone: drag of Turn.angle: Angle 30 -> ${dragged%.0} deg" || fail "the status line does not say what was undone"
key ctrl+shift+z
expect_last "\"mode\":\"ValueChange\".*\"angle\":$dragged" "redo of the drag"

# A length typed with its unit, undone and redone (Ctrl+Y).
report
read -r px py <<<"$(handle Push.label)"
at "$px" "$py"; xdotool click --repeat 2 --delay 60 1
wait_for '^entry Offset' || fail "no entry on the translator's label"
xdotool type --delay 20 "1cm"; key Return
wait_for '^entry applied 10' || fail "1cm did not land as 10 mm"
expect_last '"mode":"Edit".*"length":10.0' "typed 1cm"
key ctrl+z
expect_last '"mode":"ValueChange".*"length":40.0' "undo of the typed value"
key ctrl+y
expect_last '"mode":"ValueChange".*"length":10.0' "redo of the typed value"

# Out of range: the entry holds the value at the range's end and says so; Enter again applies it.
report
read -r tx ty <<<"$(handle Turn.label)"
at "$tx" "$ty"; xdotool click --repeat 2 --delay 60 1
n=$(count '^entry Angle')
wait_for '^entry Angle' "$n" || fail "no entry on the rotator's label"
xdotool type --delay 20 "500deg"; key Return
wait_for '^entry says held at 180 deg' || fail "the entry did not say the value was held at 180"
key Return
wait_for '^entry applied 180' || fail "the held value was not applied"

# The invert handle, undone.
report
read -r ix iy <<<"$(handle Turn.invert)"
at "$ix" "$iy"; press; release
expect_last '"kind":"QORSurfacicManipulatorNotification_Rotator_InvertManipID"' "invert"
key ctrl+z
expect_last '"mode":"ValueChange".*"angle":180.0' "undo of the invert"

# Tab moves from the length to the next value of the same manipulator.
report
read -r px py <<<"$(handle Push.label)"
at "$px" "$py"; xdotool click --repeat 2 --delay 60 1
n=$(count '^entry Offset')
wait_for '^entry Offset' "$n" || fail "no entry on the translator's label"
xdotool type --delay 20 "12"; key Tab
wait_for '^entry DirX' || fail "Tab did not move to the translator's next value"
key Escape
wait_for '^entry cancelled' || fail "Escape did not cancel the entry"
expect_last '"length":12.0' "the value before the Tab"

# Lock the angle from its menu: over it the pointer says not allowed.
report
read -r ax ay <<<"$(handle Turn.angle)"
at "$ax" "$ay"; xdotool click 3; sleep 0.1
report
read -r mx my <<<"$(menuitem LockAngle)"
[ -n "${mx:-}" ] || fail "the angle's menu has no LockAngle"
at "$mx" "$my"; xdotool click 1
at 5 5; at "$ax" "$ay"
wait_for '^cursor not-allowed' || fail "no not-allowed cursor over the locked handle"
# The lock is a step of the history too.
hands=$(count '^cursor hand')
key ctrl+z
wait_for '^status Undone: lock of Turn.angle' || fail "the lock was not undone"
at 5 5; at "$ax" "$ay"
wait_for '^cursor hand' $((hands + 1)) || fail "the handle still looks locked after the undo"

# The wheel past the zoom limit: it stops there and says so.
at 400 300
xdotool click --repeat 120 --delay 2 4
wait_for '^status View: zoom limit reached' || fail "the zoom limit was not reported"
xdotool click --repeat 20 --delay 2 5
sleep 0.2
quit_viewer

grep -q '"do": "cancel"' "$out/recorded.json" || fail "the cancel was not recorded"
grep -q '"do": "undo"' "$out/recorded.json" || fail "the undo was not recorded"
grep -q '"do": "redo"' "$out/recorded.json" || fail "the redo was not recorded"
grep -q '"zoomAt"' "$out/recorded.json" || fail "the wheel zoom was not recorded"
"$player" "$out/recorded.json" --out "$out/replay" --quiet >"$out/player.txt" 2>&1 || fail "the replay failed: $(cat "$out/player.txt")"
strip() { grep '"type":"notification"' "$1" | sed -e 's/"seq":[0-9]*,//' -e 's/"step":[0-9]*,//'; }
strip "$out/live/log.jsonl" >"$out/live.txt"
strip "$out/replay/log.jsonl" >"$out/replay.txt"
diff -u "$out/live.txt" "$out/replay.txt" || fail "the replay differs from the session"
echo "viewer editing: $(wc -l <"$out/live.txt") notifications, replayed identically"
