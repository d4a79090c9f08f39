#!/usr/bin/env bash
# Checks the project as a package, from a built tree (CI runs it after scripts/test.sh):
#   1. cmake --install into a temporary prefix; no path of the build machine in what was installed
#   2. the Runtime and Development components alone (no reference host) refused by find_package with the reason;
#      examples/consumer found with find_package against the full prefix, built and run
#   3. the prefix moved elsewhere, the demo played from it: the frames are those of the build tree
#   4. examples/consumer once more with the project added by add_subdirectory, and once by FetchContent
#   5. cpack -G DEB: the runtime and the development .deb, their dependencies and contents; as root, the runtime
#      package installed with apt-get and the demo played from /usr, the development package added and the
#      consumer built against /usr, then both purged again (not root: that step is skipped with a message)
#   scripts/package-check.sh            the default tree (build/default); with CI=true the ci tree
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

preset=default
[ "${CI:-}" = "true" ] && preset=ci
build="$QOR_ROOT/build/$preset"
work="$(mktemp -d /tmp/qor-package-check.XXXXXX)"
trap 'rm -rf "$work"' EXIT
log="$work/steps.log"

step() { echo "package-check: $*"; }
fail() { echo "package-check: FAILED: $*" >&2; [ -f "$log" ] && tail -n 40 "$log" >&2; exit 1; }
# Runs a command with its output kept in the log, shown only when it fails.
quiet() { "$@" >>"$log" 2>&1 || fail "$* (exit $?)"; }

"$QOR_ROOT/scripts/deps.sh" test
qor_configure "$preset"
quiet cmake --build --preset "$preset" -j "$QOR_JOBS" --target QORSurfacicManipulators qor_player

step "install into a temporary prefix"
prefix="$work/prefix"
quiet cmake --install "$build" --prefix "$prefix"
for f in lib/libQORSurfacicManipulators.so.1 lib/libQORPlatform.so.1 bin/qor_player \
         include/QORSurfacicManipulators/QORSurfacicRotator.h include/QORPlatform/commands/QORCommand.h \
         lib/cmake/QORSurfacicManipulators/QORSurfacicManipulatorsConfig.cmake \
         lib/cmake/QORSurfacicManipulators/QORSurfacicManipulatorsConfigVersion.cmake \
         lib/pkgconfig/QORSurfacicManipulators.pc share/QORSurfacicManipulators/msg share/QORSurfacicManipulators/icons; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
# The debugging information names the sources, as it should; everything else must be free of this machine's
# paths, or the installed files would only work where they were built.
for f in "$prefix"/bin/* "$prefix"/lib/*.so.*.*; do
  objcopy --strip-debug "$f" "$work/stripped"
  if grep -q -F -e "$QOR_ROOT" -e "$build" "$work/stripped"; then fail "$(basename "$f") holds a path of the build tree"; fi
done
if grep -r -q -F -e "$QOR_ROOT" "$prefix/lib/cmake" "$prefix/lib/pkgconfig"; then fail "the package files name the build tree"; fi
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --exists QORSurfacicManipulators || fail "pkg-config does not find the package"

step "components: the plug-in without the reference host"
bare="$work/no-platform"
quiet cmake --install "$build" --prefix "$bare" --component Runtime
quiet cmake --install "$build" --prefix "$bare" --component Development
[ -e "$bare/lib/libQORSurfacicManipulators.so.1" ] && [ ! -e "$bare/lib/libQORPlatform.so.1" ] && [ ! -e "$bare/bin" ] && [ ! -e "$bare/include/QORPlatform" ] \
  || fail "the Runtime and Development components hold the reference host, or lack the plug-in"
# Without a platform of its own the consumer cannot be configured, and is told why.
if cmake -S examples/consumer -B "$work/consumer-bare" -DCMAKE_PREFIX_PATH="$bare" >"$work/bare.out" 2>&1; then
  fail "find_package succeeded without the reference host"
fi
grep -q "components Platform and PlatformDevelopment" "$work/bare.out" || fail "find_package without the reference host does not say why"

step "consumer: find_package against the prefix"
quiet cmake -S examples/consumer -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix"
quiet cmake --build "$work/consumer" -j "$QOR_JOBS"
out="$("$work/consumer/qor_consumer")" || fail "qor_consumer failed: $out"
echo "$out" | sed 's/^/  /'
grep -q '^angle: 90$' <<<"$out" || fail "the consumer's drag did not end at 90 degrees"

step "relocation: the prefix moved, the demo played from it"
moved="$work/moved/elsewhere"
mkdir -p "$(dirname "$moved")"
mv "$prefix" "$moved"
(cd "$work" && env -u QOR_RESOURCES "$moved/bin/qor_player" "$QOR_ROOT/examples/demo.json" --out "$work/demo-moved" --quiet) \
  >>"$log" 2>&1 || fail "the demo did not play from the moved prefix"
(cd "$work" && env -u QOR_RESOURCES "$build/apps/qor_player" "$QOR_ROOT/examples/demo.json" --out "$work/demo-build" --quiet) \
  >>"$log" 2>&1 || fail "the demo did not play from the build tree"
(cd "$work" && QOR_RESOURCES=/nonexistent "$moved/bin/qor_player" "$QOR_ROOT/examples/demo.json" --out "$work/demo-bare" --quiet) \
  >>"$log" 2>&1 || fail "the demo did not play without resources"
# The icon frames show in some pictures: the same pictures as from the build tree, and not those drawn
# without any resources, say that the moved prefix found its own.
cmp -s "$work/demo-moved/02_hover.png" "$work/demo-bare/02_hover.png" && fail "the hover frame does not depend on the resources"
for png in "$work"/demo-build/*.png; do
  cmp -s "$png" "$work/demo-moved/$(basename "$png")" || fail "$(basename "$png") differs when played from the moved prefix"
done

step "consumer: the project added with add_subdirectory"
quiet cmake -S examples/consumer -B "$work/consumer-sub" -DQOR_CONSUMER_SOURCE_DIR="$QOR_ROOT"
quiet cmake --build "$work/consumer-sub" -j "$QOR_JOBS"
out="$(env -u QOR_RESOURCES "$work/consumer-sub/qor_consumer")" || fail "qor_consumer (subproject) failed: $out"
grep -q '^angle: 90$' <<<"$out" || fail "the subproject consumer's drag did not end at 90 degrees"
# A subproject builds only the libraries: no tests, apps or benchmarks of its own.
[ ! -e "$work/consumer-sub/QORSurfacicManipulators/apps" ] && [ ! -e "$work/consumer-sub/QORSurfacicManipulators/tests" ] \
  || fail "the subproject built its apps or tests"

step "consumer: the project taken with FetchContent"
quiet cmake -S examples/consumer -B "$work/consumer-fetch" -DQOR_CONSUMER_SOURCE_DIR="$QOR_ROOT" -DQOR_CONSUMER_FETCH=ON
quiet cmake --build "$work/consumer-fetch" -j "$QOR_JOBS"
out="$(env -u QOR_RESOURCES "$work/consumer-fetch/qor_consumer")" || fail "qor_consumer (FetchContent) failed: $out"
grep -q '^angle: 90$' <<<"$out" || fail "the FetchContent consumer's drag did not end at 90 degrees"

step "cpack -G DEB"
quiet cmake --build --preset "$preset" -j "$QOR_JOBS"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB) >>"$log" 2>&1 || fail "cpack -G DEB"
version="$(sed -n 's/^project(QORSurfacicManipulators VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
runtime_pkg="libqorsurfacicmanipulators${version%%.*}"
dev_pkg="libqorsurfacicmanipulators-dev"
runtime_deb="$build/packages/${runtime_pkg}_${version}_$(dpkg --print-architecture).deb"
dev_deb="$build/packages/${dev_pkg}_${version}_$(dpkg --print-architecture).deb"
[ -f "$runtime_deb" ] && [ -f "$dev_deb" ] || fail "cpack did not make $(basename "$runtime_deb") and $(basename "$dev_deb")"
[ "$(ls "$build"/packages/*.deb | wc -l)" = 2 ] || fail "cpack made other packages than the runtime and the development one"

# The runtime package: the runtime libraries only, never a development package.
runtime_depends="$(dpkg-deb -f "$runtime_deb" Depends)"
runtime_names="$(sed -e 's/ ([^)]*)//g' -e 's/, */\n/g' <<<"$runtime_depends")"
for d in libcairo2 libpng16-16 libsdl2-2.0-0 libstdc++6; do
  grep -q -x -F -- "$d" <<<"$runtime_names" || fail "$runtime_pkg does not depend on $d"
done
if grep -q -E -e '-dev$' -e '^pkg-config$' <<<"$runtime_names"; then fail "$runtime_pkg depends on development packages"; fi
# The development package: the runtime package of the very same version, and what its CMake package finds again.
dev_depends="$(dpkg-deb -f "$dev_deb" Depends)"
for d in "$runtime_pkg (= $version)" libcairo2-dev libpng-dev pkg-config; do
  grep -q -F -- "$d" <<<"$dev_depends" || fail "$dev_pkg does not depend on $d"
done
runtime_contents="$(dpkg-deb -c "$runtime_deb")"
for f in ./usr/lib/libQORSurfacicManipulators.so.1.0.0 ./usr/lib/libQORPlatform.so.1.0.0 ./usr/bin/qor_player \
         ./usr/bin/qor_viewer ./usr/share/QORSurfacicManipulators/msg/QORSurfacicManipulator.catalog \
         ./usr/share/QORSurfacicManipulators/icons/I_SurfacicRotationAnim1.png; do
  grep -q -F -- " $f" <<<"$runtime_contents" || fail "$runtime_pkg lacks $f"
done
if grep -q -E ' \./usr/(include/|lib/cmake/|lib/pkgconfig/|lib/[^/]*\.so$)' <<<"$runtime_contents"; then
  fail "$runtime_pkg holds development files"
fi
dev_contents="$(dpkg-deb -c "$dev_deb")"
for f in ./usr/include/QORSurfacicManipulators/QORSurfacicRotator.h ./usr/include/QORPlatform/commands/QORCommand.h \
         ./usr/lib/libQORSurfacicManipulators.so ./usr/lib/libQORPlatform.so \
         ./usr/lib/cmake/QORSurfacicManipulators/QORSurfacicManipulatorsConfig.cmake \
         ./usr/lib/cmake/QORSurfacicManipulators/QORPlatformTargets.cmake ./usr/lib/pkgconfig/QORSurfacicManipulators.pc; do
  grep -q -F -- " $f" <<<"$dev_contents" || fail "$dev_pkg lacks $f"
done
if grep -q -E ' \./usr/(bin/|share/|lib/[^/ ]*\.so\.[^ ]*$)' <<<"$dev_contents"; then fail "$dev_pkg holds runtime files"; fi
echo "  $(basename "$runtime_deb"): Depends: $runtime_depends"
echo "  $(basename "$dev_deb"): Depends: $dev_depends"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
if [ "$(id -u)" -ne 0 ]; then
  step "not root: installing the .debs with apt-get is skipped (sudo apt-get install $runtime_deb $dev_deb)"
elif installed "$runtime_pkg" || installed "$dev_pkg" || installed qorsurfacicmanipulators; then
  step "the package is already installed on this machine: the apt-get install check is skipped"
else
  cp "$runtime_deb" "$dev_deb" "$work/"
  # The runtime package alone is enough to play the demo.
  step "apt-get install ./$(basename "$runtime_deb")"
  (cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y "./$(basename "$runtime_deb")") >>"$log" 2>&1 \
    || fail "apt-get install of $(basename "$runtime_deb")"
  installed_ok=1
  (cd "$work" && env -u QOR_RESOURCES /usr/bin/qor_player "$QOR_ROOT/examples/demo.json" --out "$work/demo-deb" --quiet) \
    >>"$log" 2>&1 || installed_ok=0
  [ "$installed_ok" = 1 ] && cmp -s "$work/demo-deb/02_hover.png" "$work/demo-build/02_hover.png" || installed_ok=0
  [ "$installed_ok" = 1 ] || echo "package-check: the demo did not play from the installed runtime package" >>"$log"
  # The development package on top: the consumer built against /usr.
  if [ "$installed_ok" = 1 ]; then
    step "apt-get install ./$(basename "$dev_deb")"
    (cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y "./$(basename "$dev_deb")") >>"$log" 2>&1 \
      || installed_ok=0
    cmake -S examples/consumer -B "$work/consumer-deb" >>"$log" 2>&1 && cmake --build "$work/consumer-deb" >>"$log" 2>&1 \
      && grep -q '^angle: 90$' <<<"$("$work/consumer-deb/qor_consumer")" || installed_ok=0
  fi
  DEBIAN_FRONTEND=noninteractive apt-get purge -y "$dev_pkg" "$runtime_pkg" >>"$log" 2>&1 || fail "apt-get purge"
  [ ! -e /usr/lib/libQORSurfacicManipulators.so.1 ] && [ ! -e /usr/include/QORSurfacicManipulators ] \
    || fail "apt-get purge left the package's files behind"
  [ "$installed_ok" = 1 ] || fail "the demo or the consumer did not work from the installed .debs"
fi
step "all checks passed"
