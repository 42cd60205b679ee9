#!/usr/bin/env bash
# Formats (-i) or checks (--check) every C++ source of the project with its .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -eq 0 ] && exit 0
case "${1:---check}" in
  -i) clang-format -i "${files[@]}" ;;
  --check) clang-format --dry-run --Werror "${files[@]}" ;;
  *) echo "usage: $0 [-i|--check]" >&2; exit 2 ;;
esac
