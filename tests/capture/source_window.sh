#!/usr/bin/env bash
# The shipped lexorin replaces the selection in the very window it came from: two windows of one
# application (mousepad), the selection in A, A given the focus without being raised while B
# stays above it. The shortcut, an action and Ctrl+E change A and leave B as it was.
# Runs inside tests/support/with-desktop.
#   source_window.sh <lexorin> <map-watch> <page-reader> <devservice> <find-window>
set -euo pipefail
lexorin=$1 watch=$2 reader=$3 service=$4 find_window=$5
wait_seconds=60
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/scratch.sh
. "$here/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$here/../support/panel_desktop.sh"
start_panel_desktop "$service" "$watch"
start_lexorin "$lexorin"

# editor <file> <text>: mousepad on a file of that text; its window in `window`.
editor() {
  local file=$1
  printf '%s' "$2" >"$work/$file"
  mousepad --disable-server "$work/$file" >/dev/null 2>&1 &
  local pid=$!
  pids+=($pid)
  window=$(window_soon --onlyvisible --pid "$pid" --name "(^|/)$file - ") || fail "no mousepad window for $file"
}
editor A.txt "first window quiet world"
window_a=$window
editor B.txt "second window"
window_b=$window
xdotool windowactivate --sync "$window_b"
sleep 0.5

# A gets the focus, B stays on top of it.
xdotool windowfocus --sync "$window_a"
wait_for '[ "$(xdotool getactivewindow)" = "$window_a" ]' || fail "A did not become the active window"
xdotool key ctrl+End shift+ctrl+Left shift+ctrl+Left
sleep 0.3

open_panel "A's selection"
"$reader" "$app" Lexorin find "quiet world" || fail "the panel does not show A's selection"
"$reader" "$app" Lexorin find "Upper case" || fail "the panel shows no actions"
xdotool key ctrl+1
"$reader" "$app" Lexorin find "QUIET WORLD" || fail "the action's result did not arrive"
sleep 0.5
closed=$(unmaps)
xdotool key ctrl+e
wait_for '[ "$(unmaps)" -gt "$closed" ]' || fail "Ctrl+E did not close the panel"
sleep 1.5
[ "$(xdotool getactivewindow)" = "$window_a" ] || fail "the focus went back to $(xdotool getactivewindow), not to A ($window_a)"

# What each window holds, saved to its file.
for w in "$window_a" "$window_b"; do
  xdotool windowactivate --sync "$w"
  xdotool key ctrl+s
done
wait_for '[ "$(cat "$work/A.txt")" = "first window QUIET WORLD" ]' 10 || fail "A holds: $(cat "$work/A.txt")"
[ "$(cat "$work/B.txt")" = "second window" ] || fail "B holds: $(cat "$work/B.txt")"
kill -0 "$app" || fail "lexorin ended"
echo "source window: ok"
