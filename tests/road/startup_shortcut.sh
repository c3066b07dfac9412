#!/usr/bin/env bash
# The shipped lexorin at start-up (run under tests/support/with-desktop, with desktop-services as the
# notification service and a tray host):
#   1. a saved shortcut that another client holds falls back to the default, which is saved; the user
#      is told once, by a notification and a log line, which was refused and which is in force;
#   2. when the default is held too, one warning line and one notification that no shortcut is in
#      force; the settings window says the shortcut is not active, and the application still runs.
#   startup_shortcut.sh <lexorin> <hold-shortcut> <desktop-services> <page-reader>
set -euo pipefail
lexorin=$1
hold=$2
services=$3
reader=$4
settings_dir="$XDG_DATA_HOME/app.lexorin.main"
settings="$settings_dir/settings.json"
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# Conditions are waited for 60 s at the most.
wait_seconds=60
fail() {
  echo "FAIL: $*" >&2
  cat "$work"/*.err "$work"/notices.jsonl >&2 2>/dev/null || true
  exit 1
}
app=""
# shellcheck source=../support/tray_menu.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/tray_menu.sh"
notices="$work/notices.jsonl"
count() { grep -c -F -- "$2" "$1" 2>/dev/null || true; }
noticed() { [ "$(count "$notices" '"summary"')" -ge 1 ]; }

# Starts hold-shortcut on the given accelerators and waits until it holds them.
hold_keys() {
  local fifo="$work/hold.$RANDOM"
  mkfifo "$fifo.in"
  "$hold" "$@" <"$fifo.in" >"$fifo.out" &
  pids+=($!)
  exec {keep}>"$fifo.in"  # keeps its input open: it holds until the script ends
  for _ in $(seq 1 100); do grep -q held "$fifo.out" 2>/dev/null && return 0; sleep 0.05; done
  fail "hold-shortcut did not take $*"
}


"$services" --notifications "$notices" --tray-host >"$work/services" 2>&1 &
pids+=($!)
wait_for 'grep -q ready "$work/services"' || fail "desktop-services did not start"

mkdir -p "$settings_dir"
printf '%s' '{"settings":{"api_host":"https://api.lexorin.app","appearance":"dark","global_shortcut":"Control+Alt+J"}}' >"$settings"

# 1. Control+Alt+J is another client's: the default is registered and saved, and the user is told.
hold_keys "Control+Alt+J"
"$lexorin" 2>"$work/first.err" &
app=$!
pids+=($app)
wait_for 'grep -q "CommandOrControl+Shift+E" "$settings"' || fail "the default was not saved: $(cat "$settings")"
grep -q '"appearance": *"dark"' "$settings" || fail "the other settings changed: $(cat "$settings")"
# The application now holds the default: another client cannot take it.
wait_for '"$hold" --expect-refused "Ctrl+Shift+E" >/dev/null' || fail "lexorin does not hold Ctrl+Shift+E"
if grep -q "Warning: could not register" "$work/first.err"; then fail "unexpected warning: $(cat "$work/first.err")"; fi
wait_for noticed || fail "no notification"
[ "$(count "$notices" '"summary":"Lexorin: shortcut Ctrl+Alt+J refused"')" = 1 ] || fail "the notification"
[ "$(count "$notices" "Ctrl+Shift+E opens Lexorin instead")" = 1 ] || fail "the notification does not name the default"
[ "$(grep -c '^\[startup\] the saved shortcut Ctrl+Alt+J was refused (.*); Ctrl+Shift+E is in force instead$' "$work/first.err")" = 1 ] ||
  fail "expected one log line"
kill "$app"
wait "$app" 2>/dev/null || true
rm -f "$notices"

# 2. The default is held as well: exactly one warning line, and the application keeps running.
printf '%s' '{"settings":{"api_host":"https://api.lexorin.app","appearance":"dark","global_shortcut":"Control+Alt+J"}}' >"$settings"
hold_keys "CommandOrControl+Shift+E"
"$lexorin" 2>"$work/second.err" &
app=$!
pids+=($app)
wait_for 'grep -q "Warning: could not register" "$work/second.err"' || fail "no warning: $(cat "$work/second.err")"
sleep 1
kill -0 "$app" || fail "lexorin ended"
[ "$(grep -c "^Warning: could not register CommandOrControl+Shift+E: " "$work/second.err")" = 1 ] ||
  fail "expected one warning line: $(cat "$work/second.err")"
grep -q '"global_shortcut": *"Control+Alt+J"' "$settings" || fail "the settings were rewritten: $(cat "$settings")"
wait_for noticed || fail "no notification"
[ "$(count "$notices" '"summary":"Lexorin: no shortcut is in force"')" = 1 ] || fail "the notification"
[ "$(count "$notices" "Ctrl+Alt+J could not be registered")" = 1 ] || fail "the notification does not name Ctrl+Alt+J"
[ "$(count "$notices" "Open Lexorin opens the panel")" = 1 ] || fail "the notification does not name Open"
[ "$(count "$work/second.err" "[startup] the saved shortcut")" = 0 ] || fail "the warning is the one log line"
wait_for 'name=$(tray_name)' || fail "no tray item on the bus"
tray_click "$name" "Settings\.\.\." || fail "Settings... is not in the tray menu"
timeout 60 "$reader" "$app" "Lexorin Settings" find "Not active: the system refused this shortcut" >/dev/null ||
  fail "the settings window does not say that the shortcut is not active"
echo "startup shortcut: ok"
