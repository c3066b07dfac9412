#!/usr/bin/env bash
# find-window, the test scripts' search for windows, while another program makes and destroys
# windows without pause (window-churn): each search, run again and again, finds the windows that
# stay every time; a window gone by the time it is read neither ends the search nor hides the others.
# (xdotool search, the same searches, misses most times here: the first window it finds gone ends
# it with an X error and status 1.) Also which conditions select what, and wrong arguments.
# Runs inside tests/support/with-desktop.
#   find_window.sh <find-window> <window-churn>
set -euo pipefail
find_window=$1 churn=$2
# shellcheck source=scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/scratch.sh"
fail() { echo "FAIL $*"; exit 1; }

mkfifo "$work/churn.in"
exec 3<>"$work/churn.in"
"$churn" Steady <"$work/churn.in" >"$work/churn.out" &
churn_pid=$!
pids+=($churn_pid)
wait_for 'grep -q "^ready" "$work/churn.out"' || fail "window-churn did not start"

# expect <status> <windows> <find-window options...>: the search ends with that status and prints
# that many windows.
expect() {
  local status=$1 lines=$2 got=0 out count
  shift 2
  out=$("$find_window" "$@" 2>"$work/stderr") || got=$?
  count=$(grep -c . <<<"$out" || true)
  [ "$got" = "$status" ] && [ "$count" = "$lines" ] ||
    fail "find-window $*: status $got, $count windows; expected status $status, $lines windows: $(cat "$work/stderr")"
}

# The window that stays, found by every search.
for run in $(seq 1 10); do expect 0 1 --name '^Steady$'; done
echo "ok   the window that stays is found by each of 10 searches"
expect 1 0 --name '^steady$'
expect 0 1 --name '^Steady hidden$'
expect 1 0 --onlyvisible --name '^Steady hidden$'
expect 0 1 --onlyvisible --pid "$churn_pid"
expect 1 0 --pid "$$" --name '^Steady$'
expect 0 1 --class '^Churn$' --classname '^window-churn$' --name '^Steady$'
expect 1 0 --class '^window-churn$' --name '^Steady$'
expect 2 0 --name '('
expect 2 0 --pid twelve
expect 2 0 --title Steady
echo "ok   the conditions select their windows; wrong arguments are refused"

steady=$("$find_window" --name '^Steady$')
[ "$(xprop -id "$steady" WM_NAME)" = 'WM_NAME(STRING) = "Steady"' ] || fail "the number printed is not the window's: $steady"
echo "find-window: ok"
