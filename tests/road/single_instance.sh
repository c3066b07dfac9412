#!/usr/bin/env bash
# One lexorin per session (run under tests/support/with-desktop): a second start
# says that Lexorin is already running and ends without touching the first; once
# the first has gone, a new start runs.
#   single_instance.sh <lexorin>
set -euo pipefail
lexorin=$1
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
owner_pid() {
  gdbus call --session --timeout 2 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID app.lexorin.main 2>/dev/null | grep -o "[0-9][0-9]*" | tail -1
}

"$lexorin" 2>"$work/first.err" &
first=$!
pids+=("$first")
wait_for '[ "$(owner_pid)" = "$first" ]' || fail "the first lexorin does not own app.lexorin.main: $(cat "$work/first.err")"

# The second start ends by itself (the bound only keeps a hang from stalling the suite).
status=0
timeout 20 "$lexorin" >"$work/second.out" 2>"$work/second.err" || status=$?
[ "$status" = 0 ] || fail "the second start ended with status $status: $(cat "$work/second.err")"
[ "$(cat "$work/second.err" "$work/second.out")" = "Lexorin is already running." ] ||
  fail "the second start said: $(cat "$work/second.out" "$work/second.err")"
kill -0 "$first" 2>/dev/null || fail "the second start ended the first"
[ "$(owner_pid)" = "$first" ] || fail "the first lexorin lost the name"

# Once the first has ended, the name is free for the next start.
kill "$first"
wait "$first" 2>/dev/null || true
"$lexorin" 2>"$work/third.err" &
third=$!
pids+=("$third")
wait_for '[ "$(owner_pid)" = "$third" ]' || fail "a start after the first ended does not run: $(cat "$work/third.err")"
kill -0 "$third" || fail "the third start ended"
echo "single instance: ok"
