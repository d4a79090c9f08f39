#!/usr/bin/env bash
# Regenerates the pictures in docs/figures: the figure tests of the library draw the manipulators in their states,
# and the demo provides two frames of a session.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

"$QOR_ROOT/scripts/deps.sh" build
qor_configure default
cmake --build --preset default -j "$QOR_JOBS" >/dev/null
QOR_WRITE_FIGURES=1 ctest --preset default -R 'Figures' -j "$QOR_JOBS"
"$QOR_ROOT/build/default/apps/qor_player" examples/demo.json --out out/figures --quiet >/dev/null
cp out/figures/04_menu.png docs/figures/demo-menu.png
cp out/figures/05_inverted.png docs/figures/demo-inverted.png
# The viewer's own pictures need a (virtual) display.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then "$QOR_ROOT/scripts/viewer-figures.sh"; fi
echo "docs/figures regenerated"
