#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present.
#   scripts/deps.sh build   what configuring and building every target needs
#   scripts/deps.sh test    the same, plus the X tools the viewer tests drive the window with
# As root the missing packages are installed with apt-get (the package lists are refreshed only when something
# is missing, so a machine that has everything pays nothing). Otherwise the exact command is printed and the
# script fails, since a build without them could only fail later and less clearly.
set -euo pipefail

profile="${1:-build}"
packages=(g++ cmake make pkg-config libcairo2-dev libpng-dev libsdl2-dev nlohmann-json3-dev
          libgtest-dev libbenchmark-dev fonts-dejavu-core)
case "$profile" in
  build) ;;
  test) packages+=(xvfb xdotool) ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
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

echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
