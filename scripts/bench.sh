#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; writes the figures to out/bench.json and prints them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

"$QOR_ROOT/scripts/deps.sh" build
qor_configure default
cmake --build --preset default --target qor_bench -j "$QOR_JOBS" >/dev/null
mkdir -p "$QOR_ROOT/out"
"$QOR_ROOT/build/default/bench/qor_bench" --benchmark_out="$QOR_ROOT/out/bench.json" --benchmark_out_format=json "$@"
