#!/usr/bin/env bash
# The shipped lexorin at start-up (run under tests/support/with-desktop):
#   1. a saved shortcut that another client holds falls back to the default, which is saved;
#   2. when the default is held too, one warning line, and the application still runs.
#   startup_shortcut.sh <lexorin> <hold-shortcut>
set -euo pipefail
lexorin=$1
hold=$2
settings_dir="$XDG_DATA_HOME/app.lexorin.main"
settings="$settings_dir/settings.json"
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# Conditions are waited for 60 s at the most.
wait_seconds=60
fail() {
  echo "FAIL: $*" >&2
  cat "$work"/*.err >&2 2>/dev/null || true
  exit 1
}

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


mkdir -p "$settings_dir"
printf '%s' '{"settings":{"api_host":"https://api.lexorin.app","appearance":"dark","global_shortcut":"Control+Alt+J"}}' >"$settings"

# 1. Control+Alt+J is another client's: the default is registered and saved, without a message.
hold_keys "Control+Alt+J"
"$lexorin" 2>"$work/first.err" &
app=$!
pids+=($app)
wait_for 'grep -q "CommandOrControl+Shift+E" "$settings"' || fail "the default was not saved: $(cat "$settings")"
grep -q '"appearance": *"dark"' "$settings" || fail "the other settings changed: $(cat "$settings")"
# The application now holds the default: another client cannot take it.
wait_for '"$hold" --expect-refused "Ctrl+Shift+E" >/dev/null' || fail "lexorin does not hold Ctrl+Shift+E"
if grep -q "Warning: could not register" "$work/first.err"; then fail "unexpected warning: $(cat "$work/first.err")"; fi
kill "$app"
wait "$app" 2>/dev/null || true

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
echo "startup shortcut: ok"
