#!/usr/bin/env bash
# Runs the interactive-loop benchmarks of two builds side by side and prints a table of their medians.
#   scripts/bench-compare.sh BASE_BENCH NEW_BENCH [CORE] [REPETITIONS]
# BASE_BENCH and NEW_BENCH are qor_bench programs (the old commit's built with the same bench file). Both run on
# one core (default 3), alternately, REPETITIONS times each (default 5); the table gives each benchmark's median
# time and allocations per operation, and the ratio new / base. Needs python3 for the table.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

base="$1"
new="$2"
core="${3:-3}"
reps="${4:-5}"
filter="${QOR_BENCH_FILTER:-^BM_(Rotator|Translator)}"
dir="$QOR_ROOT/out/compare"
rm -rf "$dir"
mkdir -p "$dir"
for r in $(seq 1 "$reps"); do
  for side in base new; do
    program="$base"
    [ "$side" = new ] && program="$new"
    taskset -c "$core" "$program" --benchmark_filter="$filter" \
      --benchmark_out="$dir/$side-$r.json" --benchmark_out_format=json >/dev/null
  done
done

python3 - "$dir" "$reps" <<'PY'
import json, statistics, sys, collections
folder, reps = sys.argv[1], int(sys.argv[2])
times = {"base": collections.defaultdict(list), "new": collections.defaultdict(list)}
allocs = {"base": collections.defaultdict(list), "new": collections.defaultdict(list)}
order = []
for side in ("base", "new"):
    for r in range(1, reps + 1):
        for b in json.load(open(f"{folder}/{side}-{r}.json"))["benchmarks"]:
            if b.get("error_occurred"):
                continue
            name = b["name"]
            if name not in order:
                order.append(name)
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            times[side][name].append(b["real_time"] * scale)
            if "allocs" in b:
                allocs[side][name].append(b["allocs"])
def med(d, n):
    return statistics.median(d[n]) if d[n] else float("nan")
print("| benchmark | f8e6f06 (µs) | now (µs) | now / f8e6f06 | allocs f8e6f06 | allocs now |")
print("|---|---:|---:|---:|---:|---:|")
for n in order:
    b, w = med(times["base"], n), med(times["new"], n)
    print(f"| `{n}` | {b:.2f} | {w:.2f} | {w / b:.2f} | {med(allocs['base'], n):.1f} | {med(allocs['new'], n):.1f} |")
PY
