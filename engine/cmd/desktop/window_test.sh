#!/usr/bin/env bash
# The program on a display without a screen, inside a session bus of its own: it shows one window
# titled "Tessavine", its first screen goes to a screenshot, and the only port it listens on is
# the browser door on 127.0.0.1.
# Usage: window_test.sh PROGRAM SCREENSHOT_FOLDER
set -euo pipefail
if [ -z "${TV_IN_SESSION:-}" ]; then
  TV_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
program=$1
shots=$2
work=$(mktemp -d)
xvfb=""
pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/log" ] && tail -40 "$work/log" >&2; exit 1; }

export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$shots"

# Xvfb picks a free display and writes its number to the descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

"$program" >"$work/log" 2>&1 &
pid=$!

titled() { xwininfo -root -tree 2>/dev/null | grep -c '"Tessavine": (' || true; }
for _ in $(seq 600); do
  [ "$(titled)" -ge 1 ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
  sleep 0.1
done
[ "$(titled)" -eq 1 ] || fail "expected one window titled Tessavine, found $(titled)"

# The first screen: wait until the page has drawn something besides the window's background.
shot="$shots/desktop.png"
drawn=""
for _ in $(seq 60); do
  import -window root "$shot"
  colours=$(convert "$shot" -format '%k' info:)
  if [ "$colours" -gt 16 ]; then drawn=1; break; fi
  sleep 0.5
done
[ -n "$drawn" ] || fail "the window shows no page (screenshot in $shot)"

# Every listening socket of the program and its helper processes.
family() { echo "$1"; for c in $(pgrep -P "$1"); do family "$c"; done; }
pids=$(family "$pid" | paste -sd'|')
listening=$(ss -ltnpH | grep -E "pid=($pids)," || true)
[ "$(printf '%s\n' "$listening" | grep -c .)" -eq 1 ] || fail "expected only the browser door, listening: $listening"
printf '%s\n' "$listening" | awk '{print $4}' | grep -qE '^127\.0\.0\.1:[0-9]+$' \
  || fail "the browser door is not on 127.0.0.1: $listening"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with $status after SIGTERM"
echo "ok: one window, screenshot $shot, listening: $listening"
