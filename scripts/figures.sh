#!/usr/bin/env bash
# Draws the pictures of the manipulators again.
#   scripts/figures.sh               docs/figures: the figure tool draws the manipulators in their states, the demo
#                                    provides two frames of a session
#   scripts/figures.sh --references  tests/reference: the key frames the image test compares with (after a drawing
#                                    change that is meant; look at the new pictures before committing them)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

mode=docs
case "${1:-}" in
  "") ;;
  --references) mode=references ;;
  *) echo "usage: $0 [--references]" >&2; exit 2 ;;
esac

"$QOR_ROOT/scripts/deps.sh" build
qor_configure default
cmake --build --preset default -j "$QOR_JOBS" >/dev/null
tool="$QOR_ROOT/build/default/tests/figures/qor_figures"

if [ "$mode" = references ]; then
  "$tool" --key-frames --out tests/reference
  echo "tests/reference redrawn"
  exit 0
fi

"$tool" --out docs/figures
"$QOR_ROOT/build/default/apps/qor_player" examples/demo.json --out out/figures --quiet >/dev/null
cp out/figures/04_menu.png docs/figures/demo-menu.png
cp out/figures/05_inverted.png docs/figures/demo-inverted.png
# The viewer's own pictures need a (virtual) display.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then "$QOR_ROOT/scripts/viewer-figures.sh"; fi
echo "docs/figures redrawn"
