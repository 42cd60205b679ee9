#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes app/startup-order.txt: the viewer's own functions that run from its start to its first
# drawn file list, in a folder of one picture, found with callgrind. The viewer is linked with
# them first, so start-up touches a few contiguous pages of its code instead of most of them.
# Run it after a build when start-up changes much; names it no longer has are ignored.
#
#   scripts/startup-order.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
viewer=$(cd "$build" && pwd)/lumora-viewer
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-order.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/folder"
cp "$root/tests/picture/fixtures/jpeg-progressive-32x32.jpg" "$work/folder/"
(cd "$work/folder" && env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_RUNTIME_DIR="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  LUMORA_EXIT_WHEN_DRAWN=1 QT_QPA_PLATFORM=offscreen \
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/out" "$viewer" >/dev/null 2>&1)
nm --defined-only "$viewer" | awk '$2 ~ /^[tTwW]$/ {print $3}' | sort -u >"$work/defined"
python3 - "$work/out" "$work/defined" >"$root/app/startup-order.txt" <<'PY'
import re, sys
# callgrind names each object and function once, by number, then by number alone.
objects, functions, ours = {}, {}, []
current = called = None
line_re = re.compile(r'^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$')
for line in open(sys.argv[1]):
    m = line_re.match(line.rstrip('\n'))
    if not m:
        continue
    kind, number, name = m.groups()
    if kind in ('ob', 'cob'):
        if name:
            objects[number] = name
        if kind == 'ob':
            current, called = objects.get(number), None
        else:
            called = objects.get(number)
        continue
    if name:
        functions[number] = name
    owner = current if kind == 'fn' else (called or current)
    if kind == 'cfn':
        called = None
    if owner and owner.endswith('/lumora-viewer'):
        ours.append(functions.get(number, ''))
defined = set(open(sys.argv[2]).read().split())
# The dynamic linker runs the resolvers of functions with per-processor copies while it
# relocates the program, before callgrind names them.
ours = sorted(n for n in defined if n.endswith('.resolver')) + ours
seen = set()
for name in ours:
    if name in defined and name not in seen:
        seen.add(name)
        print(name)
PY
wc -l <"$root/app/startup-order.txt"
