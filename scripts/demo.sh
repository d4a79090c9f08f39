#!/usr/bin/env bash
# The demo: builds the scenario player and plays examples/demo.json (or the scenario given), writing PNG frames
# and a JSON-lines log under out/demo, and printing what the father command received.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# Paths given on the command line are read from where the script was called.
scenario="$(realpath -m "${1:-$QOR_ROOT/examples/demo.json}")"
out="$(realpath -m --relative-base="$QOR_ROOT" "${2:-$QOR_ROOT/out/demo}")"
cd "$QOR_ROOT"

"$QOR_ROOT/scripts/deps.sh" build
qor_configure default
echo "Building the player in build/default (the first build takes a few minutes)..."
cmake --build --preset default --target qor_player -j "$QOR_JOBS" >/dev/null

"$QOR_ROOT/build/default/apps/qor_player" "$scenario" --out "$out"
