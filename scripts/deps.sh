#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present.
#   scripts/deps.sh build   what configuring and building every target needs
#   scripts/deps.sh test    the same, plus the X tools the viewer tests drive the window with and valgrind
#   scripts/deps.sh lint    clang-format and clang-tidy, for scripts/lint.sh
#   scripts/deps.sh fuzz    the build's, plus clang and its libFuzzer runtime, for scripts/fuzz.sh
# As root the missing packages are installed with apt-get (the package lists are refreshed only when something
# is missing, so a machine that has everything pays nothing), one line per package on the terminal and
# apt-get's full output in build/deps.log (or $QOR_DEPS_LOG). Otherwise the exact command is printed and the
# script fails, since a build without them could only fail later and less clearly.
set -euo pipefail

profile="${1:-build}"
packages=(g++ cmake make pkg-config libcairo2-dev libpng-dev libsdl2-dev nlohmann-json3-dev
          libgtest-dev libbenchmark-dev fonts-dejavu-core)
case "$profile" in
  build) ;;
  test) packages+=(xvfb xdotool valgrind) ;;
  lint) packages=(clang-format clang-tidy) ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  *) echo "usage: $0 [build|test|lint|fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

# The package manager's own output goes to a log file: one line per package on the terminal, the rest kept for
# when something goes wrong.
log="${QOR_DEPS_LOG:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/deps.log}"
mkdir -p "$(dirname "$log")"
echo "=== $(date -u '+%F %T') scripts/deps.sh $profile: ${missing[*]}" >>"$log"
echo "Installing ${#missing[@]} missing Debian package(s) (apt-get's output: $log)"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get update >>"$log" 2>&1 || ! apt-get install -y "${missing[@]}" >>"$log" 2>&1; then
  echo "apt-get failed; the end of its output:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
for p in "${missing[@]}"; do
  echo "  installed $p $(dpkg-query -W -f='${Version}' "$p" 2>/dev/null)"
done
