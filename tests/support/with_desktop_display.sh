#!/usr/bin/env bash
# with-desktop takes its display from LEXORIN_DISPLAY: that display when it is free, the next free
# one after it when it is taken, never one below it; a value that names no display is refused
# before anything runs.
#   with_desktop_display.sh <with-desktop>
set -euo pipefail
with_desktop="$1"
work=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

free() { [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ]; }
# A base far from the numbers that desktops without the variable take, with two free numbers.
base=""
for _ in $(seq 1 50); do
  n=$((2000 + RANDOM % 4000))
  if free "$n" && free "$((n + 1))"; then base=$n; break; fi
done
[ -n "$base" ] || { echo "FAIL no free display number to try"; exit 1; }

failed=0
check() {  # <what> <expected> <actual>
  if [ "$2" = "$3" ]; then echo "ok   $1: $3"; else echo "FAIL $1: expected \"$2\", got \"$3\""; failed=1; fi
}

shown=$(LEXORIN_DISPLAY=":$base" timeout 60 "$with_desktop" bash -c 'echo "$DISPLAY"' 2>"$work/err" || true)
check "a free display is taken as given" ":$base" "$shown"
shown=$(LEXORIN_DISPLAY="$base" timeout 60 "$with_desktop" bash -c 'echo "$DISPLAY"' 2>"$work/err" || true)
check "the number alone names it too" ":$base" "$shown"

# Taken by another server: the next one.
Xvfb ":$base" -nolisten tcp -screen 0 320x200x24 >"$work/other.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do timeout 2 xdpyinfo -display ":$base" >/dev/null 2>&1 && break; sleep 0.05; done
shown=$(LEXORIN_DISPLAY=":$base" timeout 60 "$with_desktop" bash -c 'echo "$DISPLAY"' 2>"$work/err" || true)
check "a display in use is passed over for the next" ":$((base + 1))" "$shown"

status=0
LEXORIN_DISPLAY="ninety" timeout 60 "$with_desktop" bash -c "touch '$work/ran'" 2>"$work/err" || status=$?
check "a value that is no display fails" "failed" "$([ "$status" -ne 0 ] && echo failed || echo "status $status")"
check "and runs nothing" "not run" "$([ -e "$work/ran" ] && echo run || echo "not run")"
check "and says why" "1" "$(grep -c 'LEXORIN_DISPLAY must be a display' "$work/err" || true)"
exit "$failed"
