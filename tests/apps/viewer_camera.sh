#!/usr/bin/env bash
# The camera in a real (virtual) X display, then the recording replayed by the player:
#  - the wheel zooms about the cursor: the point under it stays within 1 px (parallel projection, where every
#    point under the cursor is held);
#  - p switches projection, arrows and Shift + middle drag orbit, Home fits all, 1 to 7 the standard views;
#  - every camera action is recorded, and the replay draws the same picture.
#   viewer_camera.sh VIEWER PLAYER SCENARIO OUTDIR
set -u
viewer="$1" player="$2" scenario="$3" out="$4"
source "$(dirname "$0")/viewer_lib.sh"

start_display
start_viewer "$scenario" --record "$out/recorded.json" --out "$out/live"
key() { xdotool key "$1"; sleep 0.05; }
near() { # near X Y X2 Y2: within 1 px
  local dx=$(($1 - $3)) dy=$(($2 - $4))
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}

# zoom_about N [DX DY]: the wheel N clicks (up for N > 0) with the cursor on the world's origin, or DX DY pixels
# beside it; the origin, a point of the plane the zoom holds, must come out where the zoom about the cursor puts
# it (under the cursor, or k times farther from it), within 1 px.
origin() { grep '^origin ' "$log" | tail -1 | cut -d' ' -f2-; }
zoom_about() {
  local n="$1" button=4 clicks="$1" ox oy cx cy nx ny dx="${2:-0}" dy="${3:-0}"
  [ "$n" -lt 0 ] && button=5 clicks=$((-n))
  report
  read -r ox oy <<<"$(origin)"
  cx=$(($(printf '%.0f' "$ox") + dx)) cy=$(($(printf '%.0f' "$oy") + dy))
  at "$cx" "$cy"
  for _ in $(seq 1 "$clicks"); do xdotool click "$button"; sleep 0.05; done
  report
  read -r nx ny <<<"$(origin)"
  awk -v n="$n" -v ox="$ox" -v oy="$oy" -v cx="$cx" -v cy="$cy" -v nx="$nx" -v ny="$ny" 'BEGIN {
    k = 1.1 ^ n; ex = cx + k * (ox - cx); ey = cy + k * (oy - cy)
    exit !((nx - ex) ^ 2 + (ny - ey) ^ 2 <= 1) }' ||
    fail "zooming $n clicks about $cx $cy moved the origin from $ox $oy to $nx $ny"
}

at 5 5
# Off the centre first, so that the origin is not where the zoom about the centre would hold it anyway.
report
at 600 420; xdotool click 4; sleep 0.05
zoom_about 3
zoom_about -2 120 70
zoom_about 2 -90 40
key p
wait_for '^status View: parallel' || fail "p did not switch to parallel"
zoom_about 3
zoom_about -4 -100 -60
key p
wait_for '^status View: perspective' || fail "p did not switch back to perspective"

# Orbit: arrows, then Shift + middle drag.
key Left; key Up
at 400 300
xdotool keydown shift; xdotool mousedown 2
for i in 1 2 3 4; do at $((400 + 20 * i)) $((300 + 5 * i)); done
xdotool mouseup 2; xdotool keyup shift
# The standard views and fit-all: every handle is on screen after Home.
view=0
for name in front back left right top bottom isometric; do
  view=$((view + 1))
  key "$view"
  wait_for "^status View: $name" || fail "key $view did not give the $name view"
done
key Home
report
shown=$(grep -c '^handle ' <(sed -n "$(grep -n '^handles' "$log" | tail -1 | cut -d: -f1),\$p" "$log"))
[ "$shown" -eq 7 ] || fail "after fit-all only $shown of the 7 handles are on screen"
key s
wait_for 'frame .*frame_001.png' || fail "no snapshot"
quit_viewer

for step in '"turntable"' '"zoomAt"' '"keepSize": true' '"view": "isometric"' '"fit": true'; do
  grep -q "$step" "$out/recorded.json" || fail "$step was not recorded"
done
"$player" "$out/recorded.json" --out "$out/replay" --quiet >"$out/player.txt" 2>&1 || fail "the replay failed: $(cat "$out/player.txt")"
cmp -s "$out/live/frame_001.png" "$out/replay/frame_001.png" || fail "the replay's view differs from the session's"
echo "viewer camera: every action recorded, replayed to the same picture"
