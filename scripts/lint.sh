#!/usr/bin/env bash
# Checks the layout and the static checks that the tree keeps clean; fails on any finding.
#   scripts/lint.sh            both
#   scripts/lint.sh --format   clang-format: every tracked C++ file is laid out as .clang-format says
#   scripts/lint.sh --tidy     clang-tidy: the checks of .clang-tidy over every source of the compile database
# clang-tidy reads build/default/compile_commands.json (build/ci under CI=true; the tree is configured when it has
# none; another tree with QOR_LINT_TREE=build/<name>). QOR_JOBS files are checked at once. To lay out a file you wrote:
# clang-format -i FILE.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$QOR_ROOT"

mode=all
case "${1:-}" in
  "") ;;
  --format) mode=format ;;
  --tidy) mode=tidy ;;
  *) echo "usage: $0 [--format|--tidy]" >&2; exit 2 ;;
esac

# Both tools come from Debian's packages of the same names; the configuration files use the options of version 14.
"$QOR_ROOT/scripts/deps.sh" lint

status=0

if [ "$mode" != tidy ]; then
  start=$SECONDS
  mapfile -t unformatted < <(git ls-files -z -- '*.cpp' '*.h' |
    xargs -0 -P "$QOR_JOBS" -n 1 sh -c 'clang-format --dry-run -Werror "$0" >/dev/null 2>&1 || echo "$0"' | sort)
  if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'lint: not laid out as .clang-format says (clang-format -i FILE):\n' >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "lint: format: ${#unformatted[@]} files to lay out ($((SECONDS - start)) s)"
    status=1
  else
    echo "lint: format: clean ($((SECONDS - start)) s)"
  fi
fi

if [ "$mode" != format ]; then
  start=$SECONDS
  preset="$(qor_everyday_preset)"
  tree="${QOR_LINT_TREE:-build/$preset}"
  if [ ! -f "$tree/compile_commands.json" ]; then
    [ "$tree" = "build/$preset" ] || { echo "lint: $tree has no compile_commands.json" >&2; exit 1; }
    "$QOR_ROOT/scripts/deps.sh" build
    qor_configure "$preset"
  fi
  # The tracked sources that the database compiles (a target that is not built here, such as the viewer without
  # SDL2, has no entry and is not checked).
  mapfile -t sources < <(grep -o '"file": "[^"]*"' "$tree/compile_commands.json" | sed 's/^"file": "//; s/"$//' |
    sort -u | while read -r f; do
      rel="${f#"$QOR_ROOT"/}"
      [ "$rel" != "$f" ] && git ls-files --error-unmatch -- "$rel" >/dev/null 2>&1 && echo "$rel"
    done)
  root_pattern="$(printf '%s' "$QOR_ROOT" | sed 's/[][\.*^$()+?{}|]/\\&/g')"
  log="$(mktemp)"
  trap 'rm -f "$log"' EXIT
  if printf '%s\n' "${sources[@]}" | xargs -P "$QOR_JOBS" -n 4 clang-tidy -p "$tree" --quiet \
       --header-filter="^$root_pattern/(include|src|platform|apps|tests|bench)/" >"$log" 2>&1; then
    echo "lint: tidy: clean, ${#sources[@]} sources ($((SECONDS - start)) s)"
  else
    grep -v ' warnings\? generated\.$' "$log" >&2 || true
    echo "lint: tidy: findings above, ${#sources[@]} sources ($((SECONDS - start)) s)"
    status=1
  fi
fi

exit "$status"
