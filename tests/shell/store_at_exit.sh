#!/usr/bin/env bash
# The shipped lexorin and its settings file at start and at the exits (run under
# tests/support/with-desktop):
#   - a hand edit made while it runs survives Quit from the tray;
#   - SIGTERM, SIGINT and SIGHUP end it through the orderly exit: status 0, and a
#     changed store (here: no file yet) is written;
#   - a save killed with SIGKILL leaves its temporary file, which the next start removes;
#   - a file nested far too deep neither crashes the start nor is rewritten at the exit.
#   store_at_exit.sh <lexorin>
set -euo pipefail
lexorin=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/tray_menu.sh
. "$here/../support/tray_menu.sh"

work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill -9 "$app" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/err" ] && tail -20 "$work/err" >&2
  exit 1
}
wait_for() {
  for _ in $(seq 1 1200); do eval "$1" && return 0; sleep 0.05; done
  return 1
}
data="$XDG_DATA_HOME/app.lexorin.main"
file="$data/settings.json"
mkdir -p "$data"

start() {
  "$lexorin" 2>>"$work/err" &
  app=$!
}
# Waits until the setup step has finished: the tray item is on the bus.
wait_ready() { wait_for 'name=$(tray_name)' || fail "no tray item on the bus"; }
# Waits for the process; its exit status goes to `status`.
end_status() {
  status=0
  wait "$app" || status=$?
  app=""
}

record='{"settings": {"api_host": "http://127.0.0.1:9", "appearance": "system", "global_shortcut": "CommandOrControl+Shift+E"}}'

# 1. A hand edit while it runs, then Quit from the tray: the edit is kept.
printf '%s' "$record" >"$file"
start
wait_ready
edited='{"note": "by hand", "settings": {"api_host": "http://127.0.0.1:9", "appearance": "dark", "global_shortcut": "CommandOrControl+Shift+E"}}'
printf '%s' "$edited" >"$file"
tray_click "$name" Quit || fail "no Quit in the tray menu"
end_status
[ "$status" = 0 ] || fail "Quit ended with status $status"
[ "$(cat "$file")" = "$edited" ] || fail "the hand edit was overwritten at Quit: $(cat "$file")"
echo "ok   a hand edit survives Quit"

# 2. The exit signals: the orderly exit, status 0, the changed store written.
for signal in TERM INT HUP; do
  rm -f "$file"
  start
  wait_ready
  kill -s "$signal" "$app"
  end_status
  [ "$status" = 0 ] || fail "SIG$signal ended lexorin with status $status"
  [ "$(cat "$file" 2>/dev/null)" = "{}" ] || fail "SIG$signal: the store was not written at the exit"
  echo "ok   SIG$signal is an orderly exit"
done

# 3. SIGKILL during a save. A shortcut that cannot be registered makes the start save
#    the record with the default; a large member makes that save take a while.
big=$(head -c 30000000 /dev/zero | tr '\0' x)
printf '{"big": "%s", "settings": {"global_shortcut": "Nope+Nope"}}' "$big" >"$work/before.json"
unset big
leftover=""
for _try in 1 2 3 4 5 6 7 8; do
  cp "$work/before.json" "$file"
  touch -d '-1 minute' "$file"
  touch "$work/stamp"
  start
  while kill -0 "$app" 2>/dev/null; do
    if leftover=$(compgen -G "$data/settings.json.tmp-*"); then
      kill -9 "$app"
      break
    fi
    # The save finished before it could be caught: try again.
    if [ "$file" -nt "$work/stamp" ]; then kill -9 "$app"; break; fi
  done
  end_status
  leftover=$(compgen -G "$data/settings.json.tmp-*" || true)
  [ -n "$leftover" ] && break
done
[ -n "$leftover" ] || fail "no save could be killed half-way in 8 tries"
cmp -s "$file" "$work/before.json" || fail "the killed save damaged settings.json"
start
wait_ready
[ ! -e "$leftover" ] || fail "the next start left $(basename "$leftover") behind"
kill -s TERM "$app"
end_status
[ "$status" = 0 ] || fail "SIGTERM ended lexorin with status $status"
[ -z "$(compgen -G "$data/settings.json.tmp-*" || true)" ] || fail "temporary files after a clean exit"
echo "ok   a killed save's temporary file is removed by the next start"

# 4. A record nested a hundred thousand levels deep: the start survives, and the exit
#    leaves the file as it is.
{
  printf '{"settings":'
  head -c 100000 /dev/zero | tr '\0' '['
  head -c 100000 /dev/zero | tr '\0' ']'
  printf '}'
} >"$work/nested.json"
cp "$work/nested.json" "$file"
start
wait_ready
kill -s TERM "$app"
end_status
[ "$status" = 0 ] || fail "lexorin with a deeply nested settings.json ended with status $status"
cmp -s "$file" "$work/nested.json" || fail "the deeply nested settings.json was rewritten"
echo "ok   a deeply nested settings.json is read as unreadable and left alone"
echo "store_at_exit: ok"
