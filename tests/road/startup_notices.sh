#!/usr/bin/env bash
# The shipped lexorin tells a user who would otherwise see nothing happen, once per start, with a
# desktop notification and one log line (run under tests/support/with-desktop, which has no tray
# host; desktop-services stands in for the notification service and, where asked, a tray host):
#   1. no tray host: after the grace for one to start, that the shortcut still opens the panel,
#      where settings.json is, and that a tray host brings the menu;
#   2. a Wayland session (its environment; the application runs on the X display all the same) with a
#      tray host: that the shortcut reaches Lexorin only from X11 applications and that the tray's
#      Open works everywhere, and nothing about the tray; the settings window says it too.
#   startup_notices.sh <lexorin> <desktop-services> <page-reader>
set -euo pipefail
lexorin=$1
services=$2
reader=$3
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
wait_seconds=60
app=""
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.err "$work"/*.jsonl; do [ -f "$f" ] && { echo "--- $f:" >&2; cat "$f" >&2; }; done
  exit 1
}
# shellcheck source=../support/tray_menu.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/tray_menu.sh"
settings="$XDG_DATA_HOME/app.lexorin.main/settings.json"
# The application's grace for a tray host to come up, and a margin past it.
past_grace=7

# start <case> [desktop-services options...]: the services, then lexorin, for one start.
start() {
  local name=$1
  shift
  "$services" --notifications "$work/$name.jsonl" "$@" >"$work/$name.services" 2>&1 &
  service_pid=$!
  pids+=("$service_pid")
  wait_for 'grep -q ready "$work/$name.services"' || fail "desktop-services did not start"
  "$lexorin" 2>"$work/$name.err" &
  app=$!
  pids+=("$app")
  started=$SECONDS
}
stop() {
  kill "$app" "$service_pid"
  wait "$app" "$service_pid" 2>/dev/null || true
}
count() { grep -c -F -- "$2" "$work/$1" 2>/dev/null || true; }
notices() { count "$1.jsonl" '"summary"'; }
# Waits until `past_grace` seconds have gone since the start, so that a late notice would be there.
wait_past_grace() { while [ $((SECONDS - started)) -lt "$past_grace" ]; do sleep 0.2; done; }

# 1. No tray host.
start no-tray
wait_for '[ "$(notices no-tray)" -ge 1 ]' || fail "no notification without a tray host"
wait_past_grace
[ "$(notices no-tray)" = 1 ] || fail "expected one notification"
for text in '"summary":"Lexorin runs without a tray icon"' "Ctrl+Shift+E still opens the panel." \
  "The settings are kept in $settings." "A tray host brings the menu"; do
  [ "$(count no-tray.jsonl "$text")" = 1 ] || fail "the notification does not say: $text"
done
[ "$(count no-tray.err "[startup] no tray host: ")" = 1 ] || fail "expected one log line"
[ "$(count no-tray.err "$settings")" = 1 ] || fail "the log line does not name $settings"
stop

# 2. A Wayland session with a tray host.
export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-lexorin-test
start wayland --tray-host
wait_for '[ "$(notices wayland)" -ge 1 ]' || fail "no notification in a Wayland session"
for text in '"summary":"Lexorin: Ctrl+Shift+E works only in X11 applications"' \
  "reaches Lexorin only while an X11 application has the focus" "Open Lexorin opens the panel from any application"; do
  [ "$(count wayland.jsonl "$text")" = 1 ] || fail "the notification does not say: $text"
done
[ "$(count wayland.err "[startup] Wayland session: Ctrl+Shift+E reaches Lexorin only while an X11 application")" = 1 ] ||
  fail "expected one log line"
wait_for 'name=$(tray_name)' || fail "no tray item on the bus"
tray_click "$name" "Settings\.\.\." || fail "Settings... is not in the tray menu"
timeout 60 "$reader" "$app" "Lexorin Settings" find "works only while an X11 application has the focus" >/dev/null ||
  fail "the settings window does not say where the shortcut works"
wait_past_grace
[ "$(notices wayland)" = 1 ] || fail "expected only the Wayland notification"
[ "$(count wayland.err "[startup] no tray host")" = 0 ] || fail "told of no tray host with one there"
stop
echo "startup notices: ok"
