#!/usr/bin/env bash
# The viewer's faults, each reproduced in a real (virtual) X display as a person meets it, then shown mended:
#  - a drag after a typed value (double-click, or "Edit value..." from the menu) ends on its release;
#  - without a display, or with a recording path that cannot be written, the viewer says so at once (exit 2);
#  - a scenario that ended in the middle of a drag is ended, and the next bare move drives nothing;
#  - after the window shrinks to 1 x 1 and back, what was hovered is picked again;
#  - the status line speaks in words; every line of output arrives through a pipe as it is written.
#   viewer_faults.sh VIEWER PLAYER SCENARIO OUTDIR
set -u
viewer="$1" player="$2" scenario="$3" out="$4"
source "$(dirname "$0")/viewer_lib.sh"

# No display: one clear line and exit 2, without waiting for anything (an empty DISPLAY, then one that names no
# server).
for bad in "" ":9"; do
  DISPLAY="$bad" timeout 10 "$viewer" "$scenario" >"$out/nodisplay.txt" 2>&1; status=$?
  [ "$status" -eq 2 ] || fail "without a display ($bad) the viewer exited with $status: $(cat "$out/nodisplay.txt")"
  grep -q 'no display' "$out/nodisplay.txt" || grep -q 'cannot start the video system' "$out/nodisplay.txt" ||
    fail "without a display the viewer said: $(cat "$out/nodisplay.txt")"
done

start_display
# A recording that cannot be written is refused before the session starts.
timeout 10 "$viewer" "$scenario" --record "$out/missing/folder/rec.json" >"$out/norecord.txt" 2>&1; status=$?
[ "$status" -eq 2 ] || fail "an unwritable --record path gave exit $status"
grep -q 'cannot write the recording' "$out/norecord.txt" || fail "unwritable --record: $(cat "$out/norecord.txt")"

# A recording cut in the middle of a drag: the viewer ends it before the first move.
start_viewer "$(dirname "$0")/viewer_middrag.json" --out "$out/live"
[ "$(grep -c '"mode":"EndManipulate"' "$out/live/log.jsonl")" -eq 1 ] || fail "the open drag was not ended at start"
before=$(notifications)
at 5 5; at 300 300; at 320 280; settle
[ "$(notifications)" -eq "$before" ] || fail "a bare move drove the drag the recording left open"

# Double-click the label, type 45, Enter; then drag the angle handle: the release ends the drag.
read -r tx ty <<<"$(handle Turn.label)"
at "$tx" "$ty"
xdotool click --repeat 2 --delay 60 1
wait_for '^entry Angle' || fail "the double-click opened no entry"
xdotool type --delay 20 "45"; xdotool key Return
wait_for '^entry applied 45' || fail "the typed 45 was not applied"
report
read -r ax ay <<<"$(handle Turn.angle)"
drag "$ax" "$ay" $((ax - 60)) $((ay - 60)); settle
last_notification | grep -q '"mode":"EndManipulate"' || fail "after a typed value the release did not end the drag: $(last_notification)"
before=$(notifications)
at 200 200; at 220 240; settle
[ "$(notifications)" -eq "$before" ] || fail "after the release a bare move still drove the angle"
grep -q '^status Turn: angle [-0-9.]* deg, drag ended' "$log" || fail "the status line does not say the drag ended in words"
grep '^status' "$log" | grep -q 'ManipID\|000000' && fail "the status line shows raw internals"

# The same after "Edit value..." from the label's menu.
report
read -r tx ty <<<"$(handle Turn.label)"
at "$tx" "$ty"; xdotool click 3; sleep 0.1
report
read -r mx my <<<"$(menuitem EditButton)"
[ -n "${mx:-}" ] || fail "the label's menu has no EditButton"
at "$mx" "$my"; xdotool click 1
n=$(count '^entry Angle')
wait_for '^entry Angle' "$n" || fail "Edit value... opened no entry"
xdotool type --delay 20 "20"; xdotool key Return
wait_for '^entry applied 20' || fail "the value typed after Edit value... was not applied"
report
read -r ax ay <<<"$(handle Turn.angle)"
drag "$ax" "$ay" $((ax + 50)) $((ay + 40)); settle
last_notification | grep -q '"mode":"EndManipulate"' || fail "after Edit value... the release did not end the drag"

# Hover a handle, shrink the window to 1 x 1 and back: the hover is picked again each time.
report
read -r lx ly <<<"$(handle Push.length)"
at "$lx" "$ly"
wait_for '^cursor hand' || fail "no hand over the length handle"
wid=$(xdotool search --onlyvisible --name "QOR Surfacic" | head -1)
hands=$(count '^cursor hand'); arrows=$(count '^cursor arrow')
xdotool windowsize "$wid" 1 1
wait_for '^cursor arrow' $((arrows + 1)) || fail "the hover stayed after the window shrank to 1 x 1"
xdotool windowsize "$wid" 800 600
wait_for '^cursor hand' $((hands + 1)) || fail "the handle under the cursor was not picked again after the resize"
quit_viewer
echo "viewer faults: all mended"
