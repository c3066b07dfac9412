#!/usr/bin/env bash
# The shipped lexorin, opened and closed with Escape again and again: each Escape closes the panel,
# and the first keys typed into the next opening reach the page's text. Escape closes the panel
# within moments of the key; a key that the page acted on but left to the window came back to a
# window already hidden, was dropped there, and took the next opening's first key press with it. So
# did a key the page has no use for that came as the panel closed (every other round: Shift, again
# and again, right after the Escape, as a user who goes straight on typing presses it).
# Runs inside tests/support/with-desktop.
#   reopen_after_escape.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice> <find-window>
#                          [rounds]
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 find_window=$6 rounds=${7:-10}
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"
count() { grep -c "^$1 " "$work/events" || true; }

start_panel_desktop "$service" "$watch" "$editor"
start_lexorin "$lexorin"

# Opens the panel over the editor holding $1 selected, and waits until the page shows it.
open_over_editor() {
  printf '0 %d 1 %s\n' "${#1}" "$1" >&3
  sleep 0.3
  xdotool windowactivate --sync "$editor_window"
  wait_for '[ "$(xdotool getactivewindow)" = "$editor_window" ]' || fail "the editor did not become active"
  local before
  before=$(count map)
  xdotool key ctrl+shift+e
  wait_for '[ "$(count map)" -gt "$before" ]' || fail "the shortcut did not open the panel ($1)"
  "$reader" "$app" Lexorin find "$1" || fail "the panel does not show the selection ($1)"
  wait_for '[ "$(xdotool getactivewindow)" != "$editor_window" ]' || fail "the panel did not take the focus ($1)"
}

# The keys that close each round's first opening, in turn.
closings=("Escape" "Escape $(printf 'shift %.0s' $(seq 15))")

for round in $(seq 1 "$rounds"); do
  open_over_editor "Closed with Escape $round"
  closed=$(count unmap)
  # shellcheck disable=SC2086 # one key a word
  xdotool key --delay 1 ${closings[$(((round - 1) % ${#closings[@]}))]}
  wait_for '[ "$(count unmap)" -gt "$closed" ]' || fail "Escape did not close the panel (round $round)"

  text="Typed into round $round"
  open_over_editor "$text"
  # The first keys after reopening, each on its own: all three must reach the text.
  xdotool key q j x
  "$reader" "$app" Lexorin find "qjx" || fail "the keys typed after reopening did not all reach the page (round $round)"
  closed=$(count unmap)
  xdotool key Escape
  wait_for '[ "$(count unmap)" -gt "$closed" ]' || fail "Escape did not close the panel after typing (round $round)"
done
echo "ok   $rounds rounds: every Escape closed the panel, every key typed after reopening reached the page"
kill -0 "$app" || fail "lexorin ended"
echo "reopen after Escape: ok"
