#!/usr/bin/env bash
# The demo: builds the scenario player and plays examples/demo.json (or the scenario given), writing PNG frames
# and a JSON-lines log under out/demo, and printing what the father command received.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

"$QOR_ROOT/scripts/deps.sh" build
qor_configure default
cmake --build --preset default --target qor_player -j "$QOR_JOBS" >/dev/null

scenario="${1:-$QOR_ROOT/examples/demo.json}"
out="${2:-out/demo}"
"$QOR_ROOT/build/default/apps/qor_player" "$scenario" --out "$out"
