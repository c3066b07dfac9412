#!/usr/bin/env bash
# The real executable starts to an idle loop with its panel window created
# hidden from its definition: 600x300, with an alpha channel.
# Runs inside tests/support/with-desktop.
#   lexorin_starts.sh <lexorin> <find-window>
set -euo pipefail
lexorin="$1" find_window="$2"

"$lexorin" 2>"$HOME/lexorin.err" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=""
for _ in $(seq 1 200); do
  # The tray icon's window (where no StatusNotifierItem host runs) is named "Lexorin" too, but has
  # no window type.
  for candidate in $("$find_window" --name '^Lexorin$' || true); do
    if xprop -id "$candidate" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_NORMAL; then window=$candidate; fi
  done
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "FAIL no window named Lexorin"; cat "$HOME/lexorin.err"; exit 1; }

info=$(xwininfo -id "$window")
check() {  # check <description> <haystack> <needle>
  if grep -qF -- "$3" <<<"$2"; then echo "ok   $1"; else echo "FAIL $1"; echo "$2"; failed=1; fi
}
failed=0
check "the panel is 600 wide" "$info" "Width: 600"
check "the panel is 300 high" "$info" "Height: 300"
check "the panel is hidden" "$info" "Map State: IsUnMapped"
check "the panel has an alpha channel" "$info" "Depth: 32"

# Still running: an idle loop, not an exit.
sleep 1
if kill -0 "$pid" 2>/dev/null; then echo "ok   still running"; else echo "FAIL lexorin ended"; failed=1; fi
exit "$failed"
