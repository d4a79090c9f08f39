#!/usr/bin/env bash
# Runs valgrind's memcheck on the demo played by the player and on the framework, rotator and translator test
# programs (the default tree, build/default). Fails on any memory error and on any definite leak; the only leak
# suppressed is the system font library's (.ci/valgrind.supp, as .ci/lsan.supp for the sanitizer run).
#   scripts/valgrind.sh [demo|framework|rotator|translator ...]     all four by default
# The reports go to out/valgrind/<name>.log. The runs are independent and go QOR_JOBS at a time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

if ! command -v valgrind >/dev/null; then
  echo "valgrind.sh: valgrind is not installed" >&2
  exit 2
fi
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(demo framework rotator translator)

"$QOR_ROOT/scripts/deps.sh" build
preset="$(qor_everyday_preset)"
qor_configure "$preset"
cmake --build --preset "$preset" -j "$QOR_JOBS" --target qor_player test_framework test_rotator test_translator >/dev/null
tree="build/$preset"

out="$QOR_ROOT/out/valgrind"
mkdir -p "$out"
export QOR_RESOURCES="${QOR_RESOURCES:-$QOR_ROOT/resources}"
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite
          --errors-for-leak-kinds=definite --track-origins=yes --num-callers=30
          --suppressions="$QOR_ROOT/.ci/valgrind.supp")

one() {
  local name="$1" log="$out/$1.log"
  local start=$SECONDS status=0
  case "$name" in
    demo) "${memcheck[@]}" --log-file="$log" "$tree/apps/qor_player" examples/demo.json --out "$out/demo" --quiet \
            >/dev/null || status=$? ;;
    framework|rotator|translator)
      "${memcheck[@]}" --log-file="$log" "$tree/tests/test_$name" --gtest_brief=1 >"$out/$name.out" 2>&1 || status=$? ;;
    *) echo "valgrind.sh: unknown run $name" >&2; return 2 ;;
  esac
  if [ $status -eq 0 ]; then
    echo "valgrind $name: clean ($((SECONDS - start)) s)"
  else
    echo "valgrind $name: FAILED with status $status ($((SECONDS - start)) s), see $log"
    grep -E "ERROR SUMMARY|definitely lost|Invalid|uninitialised" "$log" | head -n 10 || true
  fi
  return $status
}

failed=0
pids=()
names=()
for name in "${runs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$QOR_JOBS" ]; do sleep 1; done
  one "$name" &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
done
[ $failed -eq 0 ] && echo "valgrind.sh: no memory error, no definite leak"
exit $failed
