#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the fuzz preset: clang, ASan, UBSan, build/fuzz) and runs them.
#   scripts/fuzz.sh [--time SECONDS] [--jobs N] [scenario|manipulators ...] [-- LIBFUZZER OPTIONS]
#       fuzzes each harness named (both by default) for SECONDS (300 by default), seeded with its corpus; with
#       --jobs N in N processes; what follows -- goes to libFuzzer (-ignore_crashes=1 goes on past a crash)
#   scripts/fuzz.sh --replay [scenario|manipulators ...]
#       runs every input of the corpora once through its harness, and stops
#   scripts/fuzz.sh --ci
#       what CI runs: replays both corpora, then fuzzes each harness for 60 seconds
# New inputs found go to out/fuzz/<harness>/corpus (the corpus in the tree is only read); a crash, leak, timeout
# or sanitizer report stops the run with a non-zero status and leaves the input in out/fuzz/<harness>/, named
# crash-*, leak-*, timeout-* or oom-*. Replay one with build/fuzz/tests/fuzz/qor_fuzz_<harness> FILE.
# QOR_FUZZ_SKIP (see tests/fuzz/QORManipulatorFuzz.cpp) leaves operations out while a fault is being mended; an
# input that reached a fault goes to tests/fuzz/regressions/<harness>/ once mended, and every replay runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

seconds=300
jobs=1
replay=0
ci=0
harnesses=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --replay) replay=1; shift ;;
    --ci) ci=1; seconds=60; shift ;;
    scenario|manipulators) harnesses+=("$1"); shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: scripts/fuzz.sh [--ci | --replay | --time SECONDS] [--jobs N] [scenario|manipulators ...]" >&2; exit 2 ;;
  esac
done
[ ${#harnesses[@]} -eq 0 ] && harnesses=(scenario manipulators)

"$QOR_ROOT/scripts/deps.sh" fuzz
qor_configure fuzz
cmake --build --preset fuzz -j "$QOR_JOBS" --target qor_fuzz_scenario qor_fuzz_manipulators >/dev/null

export QOR_RESOURCES="${QOR_RESOURCES:-$QOR_ROOT/resources}"
# Leaks count as faults; the system font library's known one does not (as in the sanitizer tests).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$QOR_ROOT/.ci/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Per harness: the scenario one gets the format's dictionary; both a time limit per input and a memory limit.
options() {
  local name="$1"
  local out="$QOR_ROOT/out/fuzz/$name"
  mkdir -p "$out/corpus"
  echo "-artifact_prefix=$out/ -timeout=30 -rss_limit_mb=4096 -max_len=65536"
  [ "$name" = scenario ] && echo "-dict=$QOR_ROOT/tests/fuzz/scenario.dict"
  return 0
}

for name in "${harnesses[@]}"; do
  program="$QOR_ROOT/build/fuzz/tests/fuzz/qor_fuzz_$name"
  corpus="$QOR_ROOT/tests/fuzz/corpus/$name"
  # Inputs that once reached a fault, kept apart from the corpus that make_corpus.py remakes.
  regressions="$QOR_ROOT/tests/fuzz/regressions/$name"
  if [ $replay -eq 1 ] || [ $ci -eq 1 ]; then
    echo "== replaying $(ls "$corpus" | wc -l) inputs of tests/fuzz/corpus/$name and $(ls "$regressions" | wc -l) of tests/fuzz/regressions/$name"
    # shellcheck disable=SC2046
    "$program" $(options "$name") -runs=0 "$corpus" "$regressions"
    # The manipulator regressions were found with operations left out, which changes how an input decodes: they
    # are replayed once more under each skip list they were found with.
    if [ "$name" = manipulators ]; then
      for skip in locktype,huge locktype,session locktype,session,huge30; do
        # shellcheck disable=SC2046
        QOR_FUZZ_SKIP="$skip" "$program" $(options "$name") -runs=0 "$regressions"
      done
    fi
  fi
  if [ $replay -eq 0 ]; then
    echo "== fuzzing $name for $seconds s"
    fork=()
    [ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
    # shellcheck disable=SC2046
    "$program" $(options "$name") "${fork[@]}" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "$QOR_ROOT/out/fuzz/$name/corpus" "$corpus" "$regressions"
  fi
done
echo "fuzz.sh: no fault found"
