#!/usr/bin/env bash
# Formats (-i) or checks (--check) every C++ source of the project with its .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
# The list is taken first, so a failing git (none installed, not a checkout) fails the check
# instead of passing it on no files.
if ! listed=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h'); then
  echo "format: cannot list the sources with git ls-files" >&2
  exit 2
fi
files=()
while IFS= read -r f; do
  [ -f "$f" ] && files+=("$f")
done <<<"$listed"
if [ ${#files[@]} -eq 0 ]; then
  echo "format: git lists no C++ sources" >&2
  exit 2
fi
case "${1:---check}" in
  -i) clang-format -i "${files[@]}" ;;
  --check) clang-format --dry-run --Werror "${files[@]}" ;;
  *) echo "usage: $0 [-i|--check]" >&2; exit 2 ;;
esac
