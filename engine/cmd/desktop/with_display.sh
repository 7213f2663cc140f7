#!/usr/bin/env bash
# Runs a command on a display without a screen, inside a session bus of its own; the display
# server is stopped by its process id when the command ends. Usage: with_display.sh COMMAND...
set -euo pipefail
if [ -z "${TV_IN_SESSION:-}" ]; then
  TV_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
work=$(mktemp -d)
xvfb=""
finish() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
# Xvfb picks a free display and writes its number to the descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
"$@"
