#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one command inside a private X session: Xvfb on a free display (picked by the server
# itself, so parallel runs never clash), reachable only through its local socket and a private
# cookie, with openbox as the window manager. Everything is stopped again when the command ends.
#
#   scripts/xsession.sh CMD [ARGS...]    runs CMD with DISPLAY and XAUTHORITY set; exits with its status
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

for tool in Xvfb xauth openbox xprop; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-xsession.XXXXXX")
xvfb_pid=
wm_pid=
cmd_pid=

# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  # The command, the window manager, then the server; each is waited for so no process
  # outlives the session.
  if [ -n "$cmd_pid" ]; then
    kill "$cmd_pid" 2>/dev/null || true
    wait "$cmd_pid" 2>/dev/null || true
  fi
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The server reads every cookie of its -auth file whatever display the entry names, so the
# cookie can be written before the display number is known and again for clients after.
cookie=$(mcookie)
export XAUTHORITY="$work/Xauthority"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# -noreset: without it the server resets when its last client leaves and loses the root
# window's properties (the wallpaper pixmap among them).
Xvfb -noreset -nolisten tcp -auth "$XAUTHORITY" -displayfd 3 -screen 0 1280x1024x24 \
  3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

# Xvfb writes the display number, then a newline, once it accepts connections.
display=
for _ in $(seq 1 200); do
  if grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; then
    display=$(head -n 1 "$work/display")
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "$0: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
unset WAYLAND_DISPLAY

# openbox with a private configuration folder, so a user's own settings do not change its
# behaviour; it is up once it has announced itself on the root window.
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" openbox --sm-disable </dev/null >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_up=
for _ in $(seq 1 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_up=1
    break
  fi
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$wm_up" ]; then
  echo "$0: openbox did not start:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

# In the background and waited for, so a signal stops the session at once (bash runs traps
# only after a foreground command ends); the explicit stdin keeps the command's own.
"$@" <&0 &
cmd_pid=$!
status=0
wait "$cmd_pid" || status=$?
cmd_pid=
exit "$status"
