#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh              the default tree (build/default); with CI=true the ci tree, warnings as errors
#   scripts/test.sh --sanitize   the AddressSanitizer + UndefinedBehaviorSanitizer tree (build/sanitize)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

preset="$(qor_everyday_preset)"
[ "${1:-}" = "--sanitize" ] && preset=sanitize

"$QOR_ROOT/scripts/deps.sh" test
qor_configure "$preset"
cmake --build --preset "$preset" -j "$QOR_JOBS"
ctest --preset "$preset" -j "$QOR_JOBS"
