#!/usr/bin/env bash
# The program on a display without a screen, inside a session bus of its own:
#  - it shows one window titled "Tessavine" with the first screen (a screenshot), listens only on
#    the browser door on 127.0.0.1, and writes its autostart entry with "--background";
#  - one close is held back and asks the page, a second within 4 s closes to the tray and the
#    program lives on; a second launch with a link ends at once and the first shows its window;
#  - the tray's menu is "Open Tessavine", a separator, "Quit Tessavine", and its quit ends the
#    program with 0;
#  - a second launch, and a start with an option the program does not have, print nothing but
#    what the program says; the latter ends 2 and is not handed to the running program;
#  - "--background" shows no window until a second launch asks for it; "--Background" is refused;
#    the tray's open item shows a window closed to the tray; with port 7420 taken the
#    door opens on another port;
#  - the self-test beside the running program prints its result and ends 1;
#  - TESSAVINE_CLOSE_TEST quits after about 5 s with its log line.
# Usage: window_test.sh PROGRAM SCREENSHOT_FOLDER WINDOWS_HELPER
set -euo pipefail
if [ -z "${TV_IN_SESSION:-}" ]; then
  TV_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
program=$1
shots=$2
windows=$3
work=$(mktemp -d)
xvfb=""
pid=""
holder=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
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

app=com.tessavine.app._4f1c9a52_7d3e_4b8a_a6c0_2e5b9d71f830
objectPath=/com/tessavine/app/_4f1c9a52_7d3e_4b8a_a6c0_2e5b9d71f830

start() { "$program" "$@" >>"$work/log" 2>&1 & pid=$!; }
titled() { "$windows" count Tessavine 2>/dev/null || echo 0; }
# Waits (up to 60 s, the machine may be busy) until the count of windows titled Tessavine is $1.
shown() {
  for _ in $(seq 600); do
    [ "$(titled)" -eq "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $1 window(s)"
    sleep 0.1
  done
  fail "expected $1 window(s) titled Tessavine, found $(titled)"
}
# Waits until the page has drawn something besides the window's background, then until two
# screenshots a second apart agree; the last one is left in $1.
settled() {
  local drawn=""
  for _ in $(seq 120); do
    import -window root "$1"
    if [ "$(convert "$1" -format '%k' info:)" -gt 16 ]; then drawn=1; break; fi
    sleep 0.5
  done
  [ -n "$drawn" ] || fail "the window shows no page (screenshot in $1)"
  for _ in $(seq 30); do
    sleep 1
    import -window root "$work/again.png"
    if [ "$(compare -metric AE "$1" "$work/again.png" null: 2>&1 || true)" = "0" ]; then return 0; fi
    cp "$work/again.png" "$1"
  done
  fail "the page never settled"
}
# Waits until the application is on the session bus.
onBus() {
  for _ in $(seq 600); do
    gdbus introspect --session --dest "$app" --object-path "$objectPath" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before taking its name on the bus"
    sleep 0.1
  done
  fail "the program never took its name on the bus"
}
ended() {
  local status=0
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq "$1" ] || fail "the program ended with $status, expected $1"
}
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended: $*"; }
# The tray's menu as the tray host reads it over the bus, and a click on one of its items.
trayMenu() {
  local owner
  owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetNameOwner "$app" | grep -o ':[0-9.]*')
  gdbus call --session --dest "$owner" --object-path /org/ayatana/NotificationItem/tessavine/Menu \
    --method "com.canonical.dbusmenu.$1" -- "${@:2}"
}
trayClick() {
  local id
  id=$(trayMenu GetLayout 0 -1 '[]' | grep -oP "\(\d+, \{'label': <'$1'>" | grep -oP '\d+' | head -1)
  [ -n "$id" ] || fail "the tray has no item $1"
  trayMenu Event "$id" clicked '<0>' 0 >/dev/null || fail "the tray's item $1 could not be clicked"
}
nanos() { date +%s%N; }
# What a launch printed besides the accessibility bridge's word that it found no accessibility bus:
# that bus's socket is one path for every session of the user, and another test's session that
# ends takes it away.
besidesAccessibility() { grep -v '^(tessavine:[0-9]*): dbind-WARNING' "$1" || true; }

# --- A start with a display: one window, the first screen, only the door listening.
start
shown 1
shot="$shots/desktop.png"
settled "$shot"

family() { echo "$1"; for c in $(pgrep -P "$1"); do family "$c"; done; }
pids=$(family "$pid" | paste -sd'|')
listening=$(ss -ltnpH | grep -E "pid=($pids)," || true)
[ "$(printf '%s\n' "$listening" | grep -c .)" -eq 1 ] || fail "expected only the browser door, listening: $listening"
printf '%s\n' "$listening" | awk '{print $4}' | grep -qE '^127\.0\.0\.1:[0-9]+$' \
  || fail "the browser door is not on 127.0.0.1: $listening"

entry="$XDG_CONFIG_HOME/autostart/tessavine.desktop"
[ -f "$entry" ] || fail "no autostart entry at $entry"
grep -qE '^Exec=".*tessavine" --background$' "$entry" || fail "the autostart entry does not start in the background: $(cat "$entry")"

# Two closes a moment apart: the first is held back (it asks the page), the second goes through
# and the program lives on in the tray.
closeTwice() {
  "$windows" close Tessavine || fail "no window to close"
  first=$(nanos)
  # On a busy machine the second close may come 4 s or more after the ask and ask again; the
  # next one then goes through.
  for _ in 1 2 3; do
    sleep 0.3
    "$windows" close Tessavine || fail "a close let the window go without asking first"
    for _ in $(seq 30); do [ "$(titled)" -eq 0 ] && return 0; sleep 0.1; done
    first=$(nanos)
  done
  fail "a second close within 4 s did not go through"
}
closeTwice
sleep 1
alive "closing the window ended the program"

# A word the program does not know is refused with status 2 and is not handed to the running
# program: its window stays closed.
refused=0
timeout 60 "$program" --self-test >"$work/refused" 2>&1 || refused=$?
[ "$refused" -eq 2 ] || fail "an unknown option ended with $refused: $(cat "$work/refused")"
[ "$(cat "$work/refused")" = "tessavine: unknown option --self-test" ] || fail "an unknown option printed: $(cat "$work/refused")"
sleep 1
[ "$(titled)" -eq 0 ] || fail "an unknown option was handed to the running program"

# A second launch with a link ends at once, saying nothing, and the first shows its window again.
before=$(nanos)
timeout 60 "$program" "TESSAVINE://connected?state=x" >"$work/second" 2>&1 || fail "the second launch did not end with 0: $(cat "$work/second")"
echo "second launch: $(( ($(nanos) - before) / 1000000 )) ms"
[ -z "$(besidesAccessibility "$work/second")" ] || fail "the second launch printed: $(cat "$work/second")"
shown 1
alive "after the second launch"
# A selection link of a second launch reaches the running program's waiting selection.
timeout 60 "$program" "tessavine://selection/0123456789abcdef01234567" >>"$work/log" 2>&1 || fail "the selection launch did not end with 0"
for _ in $(seq 50); do grep -q "a selection link arrived" "$work/log" && break; sleep 0.1; done
grep -q "a selection link arrived" "$work/log" || fail "the running program did not take the selection link"
grep -qx "x-scheme-handler/tessavine=tessavine.desktop" "$XDG_CONFIG_HOME/mimeapps.list" \
  || fail "the program is not the handler of its scheme: $(cat "$XDG_CONFIG_HOME/mimeapps.list" 2>&1)"

# The self-test beside the running program runs and says how it went, rather than handing the
# start to the running program (without the image library it fails at its first step).
selftest=0
TESSAVINE_SELF_TEST="$work/no-photos" TESSAVINE_NO_VIPS=1 timeout 60 "$program" >"$work/selftest" 2>>"$work/log" || selftest=$?
[ "$selftest" -eq 1 ] || fail "the self-test beside a running program ended with $selftest: $(cat "$work/selftest")"
grep -q '^SELF TEST FAILED: the image library won.t load' "$work/selftest" \
  || fail "the self-test beside a running program printed: $(cat "$work/selftest")"
alive "after the self-test"

# One close, more than 4 s after the last ask, is held back and the page answers it: the window
# stays and its picture changes.
settled "$work/before-close.png"
while [ $(( ($(nanos) - first) / 1000000 )) -lt 4500 ]; do sleep 0.2; done
"$windows" close Tessavine || fail "no window to close"
changed=""
for _ in $(seq 60); do
  sleep 0.5
  import -window root "$shots/desktop-close-asked.png"
  if [ "$(compare -metric AE "$work/before-close.png" "$shots/desktop-close-asked.png" null: 2>&1 || true)" != "0" ]; then changed=1; break; fi
done
[ -n "$changed" ] || fail "the page did not answer the close"
[ "$(titled)" -eq 1 ] || fail "a close after 4 s went through without asking"

# The tray: its menu in order, and its quit item.
layout=$(trayMenu GetLayout 0 -1 '[]' | grep -oP "'label': <'[^']*'>|'type': <'separator'>" | paste -sd'|')
[ "$layout" = "'label': <'Open Tessavine'>|'type': <'separator'>|'label': <'Quit Tessavine'>" ] \
  || fail "the tray's menu is $layout"
trayClick "Quit Tessavine"
ended 0

# --- Started at sign-in: no window; a second launch without arguments shows it.
rm -f "$entry"
start --background
onBus
sleep 2
[ "$(titled)" -eq 0 ] || fail "a start with --background showed a window"
[ -f "$entry" ] || fail "the autostart entry was not written again"
timeout 60 "$program" >"$work/second" 2>&1 || fail "the second launch did not end with 0: $(cat "$work/second")"
[ -z "$(besidesAccessibility "$work/second")" ] || fail "the second launch printed: $(cat "$work/second")"
shown 1
# Closed to the tray, the tray's open item makes the window again.
closeTwice
trayClick "Open Tessavine"
shown 1
kill -TERM "$pid"
ended 0

# --- "--Background" is not the background flag but an option the program does not have; with
# 7420 taken the door opens elsewhere.
refused=0
timeout 60 "$program" --Background >"$work/refused" 2>&1 || refused=$?
[ "$refused" -eq 2 ] || fail "--Background ended with $refused: $(cat "$work/refused")"
[ "$(cat "$work/refused")" = "tessavine: unknown option --Background" ] || fail "--Background printed: $(cat "$work/refused")"
# Other programs on this computer (other tests among them) may hold 7420 for a while: the holder
# waits its turn, and only a port it holds decides the check.
python3 -c 'import socket, time
s = socket.socket()
for _ in range(600):
    try:
        s.bind(("127.0.0.1", 7420)); s.listen(1); print("held", flush=True); break
    except OSError:
        time.sleep(0.1)
else:
    print("busy", flush=True)
time.sleep(600)' >"$work/holder" 2>&1 &
holder=$!
for _ in $(seq 700); do grep -qE 'held|busy' "$work/holder" 2>/dev/null && break; sleep 0.1; done
start
shown 1
address=$(grep -o 'served to this computer.s browser at http://127.0.0.1:[0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*$' || true)
[ -n "$address" ] || fail "the door did not open"
if grep -q held "$work/holder"; then
  [ "$address" != 7420 ] || fail "the door claims the taken port 7420"
else
  echo "note: 7420 stayed taken by another program; the door opened on $address"
fi
kill "$holder"; holder=""
kill -TERM "$pid"
ended 0

# --- The close test quits by itself after about 5 s.
before=$(nanos)
TESSAVINE_CLOSE_TEST=x start --background
ended 0
took=$(( ($(nanos) - before) / 1000000 ))
[ "$took" -ge 5000 ] || fail "the close test quit after $took ms"
grep -q 'close test (x): closing' "$work/log" || fail "no close test line"

echo "ok: window, close to the tray, second launch, self-test beside it, tray menu and quit, background start, tray open, door on another port, close test ($took ms)"
echo "listening: $listening"
