#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Formats (-i) or checks (--check) every C++ source of the project with its .clang-format, and
# that every source, script and CMake file names its licence in an SPDX line at its top (-i
# adds the line where it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
spdx="SPDX-License-Identifier: GPL-2.0-or-later"
mode="${1:---check}"
case "$mode" in
  -i|--check) ;;
  *) echo "usage: $0 [-i|--check]" >&2; exit 2 ;;
esac

# A list is taken first, so a failing git (none installed, not a checkout) fails the check
# instead of passing it on no files.
list() {
  local listed
  if ! listed=$(git ls-files --cached --others --exclude-standard -- "$@"); then
    echo "format: cannot list the sources with git ls-files" >&2
    exit 2
  fi
  while IFS= read -r f; do
    [ -f "$f" ] && printf '%s\n' "$f"
  done <<<"$listed"
}

mapfile -t files < <(list '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
  echo "format: git lists no C++ sources" >&2
  exit 2
fi
mapfile -t others < <(list '*.sh' '*.cmake' '*CMakeLists.txt' '.ci/run')

# The licence line: the first line, or the second after a "#!" line.
status=0
check_spdx() {
  local file=$1 comment=$2 at=1
  [ "$(head -c 2 "$file")" = "#!" ] && at=2
  if [ "$(sed -n "${at}p" "$file")" != "$comment $spdx" ]; then
    if [ "$mode" = -i ]; then
      sed -i "${at}i $comment $spdx" "$file"
    else
      echo "$file:$at: missing \"$comment $spdx\"" >&2
      status=1
    fi
  fi
}
for f in "${files[@]}"; do check_spdx "$f" "//"; done
for f in "${others[@]}"; do check_spdx "$f" "#"; done

if [ "$mode" = -i ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}" || status=1
fi
exit $status
