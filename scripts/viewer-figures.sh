#!/usr/bin/env bash
# Draws the viewer's pictures in docs/figures from a real (virtual) X display: the value entry at the rotator's
# label, and a drag of the angle under way with its ruler. Needs Xvfb and xdotool (scripts/deps.sh test).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"
cmake --build --preset default -j "$QOR_JOBS" --target qor_viewer >/dev/null
export QOR_RESOURCES="$QOR_ROOT/resources"
viewer="$QOR_ROOT/build/default/apps/qor_viewer" out="$QOR_ROOT/out/viewer-figures"
set +e
source "$QOR_ROOT/tests/apps/viewer_lib.sh"
start_display
# The demo's set-up with the ruler snapping to its ticks, so that the drag's picture shows the tick it holds.
mkdir -p "$out"
sed -e 's|"steps": \[|"steps": [\n    {"do": "host", "snapToTicks": true, "angleTick": 15},|' examples/demo-setup.json >"$out/setup.json"
start_viewer "$out/setup.json" --out "$out/live"
picture() { # picture NAME: the window as it shows now, into docs/figures/NAME
  local n
  n=$(count '^window picture')
  xdotool key F12
  wait_for '^window picture' $((n + 1)) || fail "no window picture"
  cp "$(grep '^window picture' "$log" | tail -1 | cut -d' ' -f3)" "docs/figures/$1"
}
at 5 5
read -r tx ty <<<"$(handle Turn.label)"
at "$tx" "$ty"; xdotool click --repeat 2 --delay 60 1
wait_for '^entry Angle' || fail "no entry"
xdotool type --delay 20 "45deg"
at 5 5
picture viewer-entry.png
xdotool key Escape
wait_for '^entry cancelled' || fail "the entry did not close"
report
read -r ax ay <<<"$(handle Turn.angle)"
at "$ax" "$ay"; press
for i in 1 2 3 4 5 6; do at $((ax - 14 * i)) $((ay - 9 * i)); done
sleep 0.2
picture viewer-ruler.png
release
quit_viewer
echo "docs/figures/viewer-entry.png and viewer-ruler.png drawn"
