#!/usr/bin/env bash
# The executable started again and again on a desktop without a tray host (run under
# tests/support/with-desktop, in the sanitizer build): each start falls back to an XEmbed
# icon (its window, of the class app.lexorin.main, appears), keeps running, and ends with
# status 0 through the tray menu's Quit, reached over D-Bus, with nothing reported by a
# sanitizer.
#   lexorin_starts_without_tray_host.sh <lexorin> <find-window> <starts>
set -euo pipefail
lexorin=$1 find_window=$2 starts=$3
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/tray_menu.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/tray_menu.sh"
wait_seconds=60
owner_pid() {
  bus --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID app.lexorin.main 2>/dev/null | grep -o "[0-9][0-9]*" | tail -1
}
menu_has_quit() {
  bus --dest app.lexorin.main --object-path "$tray_item/Menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' \
    2>/dev/null | grep -q "'label': <'Quit'>"
}

for n in $(seq 1 "$starts"); do
  err="$work/start-$n.err"
  fail() {
    echo "FAIL start $n of $starts: $*"
    cat "$err"
    exit 1
  }
  "$lexorin" 2>"$err" &
  app=$!
  pids=("$app")
  fallback_icon() { find_windows --pid "$app" --class '^app\.lexorin\.main$' >/dev/null; }
  wait_for 'fallback_icon || ! kill -0 "$app" 2>/dev/null' || fail "no fallback icon"
  # The tray menu is served on the connection that holds the application's name.
  wait_for '{ [ "$(owner_pid)" = "$app" ] && menu_has_quit; } || ! kill -0 "$app" 2>/dev/null' ||
    fail "no tray menu with Quit on the bus"
  kill -0 "$app" 2>/dev/null || fail "lexorin ended by itself"
  fallback_icon || fail "no fallback icon"
  tray_click app.lexorin.main Quit || fail "the tray menu has no Quit"
  status=0
  wait "$app" || status=$?
  pids=()
  [ "$status" = 0 ] || fail "Quit ended lexorin with status $status"
  ! grep -q "Sanitizer\|runtime error" "$err" || fail "a sanitizer reported"
done
echo "ok   $starts starts without a tray host"
