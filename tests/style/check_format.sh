#!/bin/bash
# Every C++ file of the tree matches the repository's .clang-format.
# usage: check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian package clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
[ ${#files[@]} -gt 0 ] || { echo "no C++ files found" >&2; exit 1; }
# One clang-format for the whole tree (it loads for longer than it checks a
# file); only when that fails is each file checked alone, to name them.
bad=()
if ! clang-format --dry-run --Werror "${files[@]}" >/dev/null 2>&1; then
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  [ ${#bad[@]} -gt 0 ] || { echo "clang-format failed on the whole tree but on no file alone" >&2; exit 1; }
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted with .clang-format (run clang-format -i on them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "${#files[@]} files formatted"
