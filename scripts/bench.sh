#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; writes the figures to out/bench.json and prints them.
#   scripts/bench.sh [benchmark options]   every benchmark, as long as Google Benchmark takes by default
#   scripts/bench.sh --smoke               each small case once, briefly (a few seconds): the benchmarks still
#                                          build, run and reach what they measure; fails when one reports an error
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

"$QOR_ROOT/scripts/deps.sh" build
preset="$(qor_everyday_preset)"
qor_configure "$preset"
cmake --build --preset "$preset" --target qor_bench -j "$QOR_JOBS" >/dev/null
mkdir -p "$QOR_ROOT/out"
bench="$QOR_ROOT/build/$preset/bench/qor_bench"

if [ "${1:-}" = "--smoke" ]; then
  shift
  out="$QOR_ROOT/out/bench-smoke.json"
  # The cases of 1 and 10 manipulators and the single-scene benchmarks; the large scenes are for measuring.
  "$bench" --benchmark_filter='/(1|10)$|^BM_[A-Za-z]+$' --benchmark_min_time=0.001 \
    --benchmark_out="$out" --benchmark_out_format=json "$@"
  if grep -q '"error_occurred": true' "$out"; then
    echo "bench.sh --smoke: a benchmark reported an error (see $out)" >&2
    exit 1
  fi
  exit 0
fi

"$bench" --benchmark_out="$QOR_ROOT/out/bench.json" --benchmark_out_format=json "$@"
