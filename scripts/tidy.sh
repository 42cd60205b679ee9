#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs clang-tidy with .clang-tidy (every finding an error) over the project's own sources,
# in parallel, from the build's compile_commands.json: configure and build first, so the
# generated moc sources exist. Usage: scripts/tidy.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
jobs=${TIDY_JOBS:-$(nproc)}

if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure first (cmake --preset dev)" >&2
  exit 2
fi
if ! command -v run-clang-tidy >/dev/null; then
  echo "tidy: run-clang-tidy is missing (scripts/install-deps.sh installs clang-tidy)" >&2
  exit 2
fi

# Our folders only: the generated sources in the build folder are not ours.
sources="^$root/(app|browse|slideshow|fileops|desktop|bench|tests)/"
# run-clang-tidy always asks for colour, echoes each command, and clang-tidy counts the
# warnings it suppressed in system headers: keep the log to the findings.
status=0
run-clang-tidy -quiet -p "$build" -j "$jobs" "$sources" 2>&1 \
  | { sed -E 's/\x1b\[[0-9;]*m//g' \
        | grep -vE '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? generated\.$' || true; } \
  || status=$?
if [ $status -ne 0 ]; then
  echo "tidy: clang-tidy failed (findings above)" >&2
fi
exit $status
