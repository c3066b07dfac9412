#!/usr/bin/env bash
# The real executable where the application cannot run (no display to open):
# one line on standard error that says so with the cause, and exit status 101.
#   lexorin_cannot_run.sh <lexorin>
set -uo pipefail
lexorin="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" timeout 60 "$lexorin" 2>"$home/err"
status=$?
failed=0
if [ "$status" = 101 ]; then echo "ok   exit status 101"; else echo "FAIL exit status $status"; failed=1; fi
if grep -q "^error while running Lexorin: cannot open the display" "$home/err"; then
  echo "ok   the failure is named"
else
  echo "FAIL stderr: $(cat "$home/err")"; failed=1
fi
[ ! -e "$home/data" ] || { echo "FAIL something was written"; failed=1; }
exit "$failed"
