# Shared by demo.sh and test.sh: the source root, the job count, and an incremental configure of a preset's tree.
QOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QOR_JOBS="${QOR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Configures the preset's build tree once; later runs leave it to the build step, which reconfigures by itself
# when a CMake file changed. A configure that failed or was interrupted leaves a cache without a build file,
# which the build step cannot recover from, so the tree counts as configured only once its build file exists.
qor_configure() {
  local preset="$1"
  local dir="$QOR_ROOT/build/$preset"
  if [ ! -f "$dir/CMakeCache.txt" ] || { [ ! -f "$dir/Makefile" ] && [ ! -f "$dir/build.ninja" ]; }; then
    cmake --preset "$preset" -S "$QOR_ROOT" >/dev/null
  fi
}

# The tree the everyday commands build in: the ci tree (warnings as errors) under CI, else the default one, so that
# CI's later passes (valgrind, benchmarks, lint) reuse what its test pass built.
qor_everyday_preset() {
  if [ "${CI:-}" = "true" ]; then echo ci; else echo default; fi
}
