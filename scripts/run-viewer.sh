#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the viewer (`make run`). On a desktop it simply runs. On a machine with no display it
# starts in a private X session (scripts/xsession.sh): once its main window is up a screenshot
# is saved in the build folder and its path printed, then the viewer and the session stop.
#
#   scripts/run-viewer.sh BUILD/lumora-viewer
set -euo pipefail

usage() {
  echo "usage: $0 BUILD/lumora-viewer" >&2
  exit 2
}

# How long the main window may take to appear on a loaded machine, and how long it is given
# to finish start-up and paint before the screenshot.
window_timeout_s=30
settle_s=1

# Inside the private session: run, wait for the window, take the screenshot, stop.
screenshot_run() {
  local viewer=$1
  local build_dir
  build_dir=$(cd "$(dirname "$viewer")" && pwd)
  local shot_tool="$build_dir/lumora-xshot"
  [ -x "$shot_tool" ] || { echo "$0: $shot_tool is not built" >&2; exit 1; }

  QT_QPA_PLATFORM=xcb "$viewer" &
  local viewer_pid=$!
  # shellcheck disable=SC2064 # the pid is meant to be fixed now
  trap "kill $viewer_pid 2>/dev/null || true; wait $viewer_pid 2>/dev/null || true" EXIT

  local window='' tries=$((window_timeout_s * 20))
  while [ -z "$window" ] && [ "$tries" -gt 0 ]; do
    kill -0 "$viewer_pid" 2>/dev/null || { echo "$0: the viewer ended before showing a window" >&2; exit 1; }
    window=$(xdotool search --all --onlyvisible --pid "$viewer_pid" --name '^Lumora Viewer' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] || { tries=$((tries - 1)); sleep 0.05; }
  done
  [ -n "$window" ] || { echo "$0: no viewer window within ${window_timeout_s}s" >&2; exit 1; }
  sleep "$settle_s"

  mkdir -p "$build_dir/screenshots"
  local shot
  shot="$build_dir/screenshots/run-$(date +%Y%m%d-%H%M%S).png"
  "$shot_tool" "$shot"
  echo "Window \"$(xdotool getwindowname "$window")\"; screenshot: $shot"
}

if [ "${1:-}" = --screenshot-run ]; then
  [ $# -eq 2 ] || usage
  screenshot_run "$2"
  exit 0
fi

[ $# -eq 1 ] || usage
viewer=$1
[ -x "$viewer" ] || { echo "$0: $viewer is not built" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$viewer"
fi
echo "No display: starting the viewer on a private X server to take a screenshot."
exec "$(dirname "$0")/xsession.sh" "$0" --screenshot-run "$viewer"
