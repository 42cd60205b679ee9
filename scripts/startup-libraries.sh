#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Counts, for one start of the viewer to its first drawn file list, the symbols the dynamic
# linker binds to each library (LD_DEBUG=bindings), most first: the order LUMORA_LOOKUP_FIRST in
# CMakeLists.txt names the libraries below Qt in. With a second build's viewer it also tells
# whether any symbol is bound to another library there (a changed order must not do that).
#
#   scripts/startup-libraries.sh [BUILD_DIR] [OTHER_VIEWER]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-libraries.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder"
cp "$root/tests/picture/fixtures/jpeg-progressive-32x32.jpg" "$work/folder/"
# The bindings of one start of VIEWER, as "from-library to-library symbol" lines.
bindings() {
  rm -rf "${work:?}/home" "$work"/log.*
  mkdir -p "$work/home"
  (cd "$work/folder" && env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
    LUMORA_EXIT_WHEN_DRAWN=1 QT_QPA_PLATFORM=offscreen LD_DEBUG=bindings \
    LD_DEBUG_OUTPUT="$work/log" "$1" >/dev/null 2>&1)
  cat "$work"/log.* | sed -nE 's/.*binding file ([^ ]*) \[0\] to ([^ ]*) \[0\]: normal symbol `([^'"'"']*)'"'"'.*/\1 \2 \3/p' \
    | sed -E "s#$1#VIEWER#g" | sort -u
}
bindings "$(cd "$build" && pwd)/lumora-viewer" >"$work/ours"
awk '{n=split($2, p, "/"); print p[n]}' "$work/ours" | sort | uniq -c | sort -rn
if [ $# -ge 2 ]; then
  bindings "$(realpath "$2")" >"$work/other"
  if diff "$work/ours" "$work/other" >"$work/diff"; then
    echo "every symbol is bound to the same library in both"
  else
    echo "bound elsewhere:"; grep '^[<>]' "$work/diff"; exit 1
  fi
fi
