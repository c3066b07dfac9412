#!/usr/bin/env bash
# Escape pressed the moment the first opening after start-up takes the keyboard focus, the first key
# the page gets after its warm-up: the panel closes and stays closed, and the next opening shows its
# own selection and closes on Escape. Each try starts lexorin anew, since only its first opening is
# the warm-up's end.
# Runs inside tests/support/with-desktop.
#   escape_at_first_opening.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice>
#                              <find-window> [tries]
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 find_window=$6 tries=${7:-3}
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"

failure_context() {
  echo "--- the Escape at the focus-in of ${panel:-}"
  cat "$work/escaper" 2>/dev/null || true
}

start_panel_desktop "$service" "$watch" "$editor"
# The server tells every client of a new keyboard map when the first synthetic key comes from another
# device than the last key; the Escape's xdotool dies of that notice. A key now, so that it comes here.
xdotool key shift

for try in $(seq 1 "$tries"); do
  seen=$(wc -l <"$work/events")
  start_lexorin "$lexorin"
  # The panel is the window the start-up drew out of sight (the settings window bears the same name).
  panel=$(tail -n +$((seen + 1)) "$work/events" | awk '$1 == "map" { print $2; exit }')

  select_all_of "First opening $try"
  closed=$(unmaps)
  # Escape the moment the panel takes the keyboard focus, sent from inside its focus-in: a key from a
  # process started once the focus is seen comes a few hundred milliseconds late. Not before: an
  # earlier Escape is the editor's. A real key (window 0: through XTEST), not one sent to the window.
  xdotool exec --sync --args 2 echo ready behave "$panel" focus key --window 0 Escape >"$work/escaper" 2>&1 &
  escaper=$!
  pids+=($escaper)
  wait_for 'grep -q "^ready" "$work/escaper"' || fail "the Escape at the focus-in was not set up (try $try)"
  xdotool key ctrl+shift+e
  # Within moments of the key; an Escape the panel ignores leaves it there until the focus goes.
  if ! wait_for '[ "$(unmaps)" -gt "$closed" ]' 5; then
    [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = Lexorin ] ||
      fail "the first opening did not take the keyboard focus (try $try)"
    xdotool key Escape
    wait_for '[ "$(unmaps)" -gt "$closed" ]' 5 && fail "the first opening ignored the Escape pressed as it took" \
      "the focus; a second Escape closed it (try $try)"
    fail "the first opening ignored two Escapes (try $try)"
  fi
  kill "$escaper"
  # The opening that Escape closed stays closed when the page takes it in.
  sleep 1
  if [ "$(unmaps)" -ne $((closed + 1)) ] || active_is Lexorin; then
    fail "the panel came back after Escape closed it (try $try)"
  fi

  text="Next opening $try"
  select_all_of "$text"
  before=$(maps)
  xdotool key ctrl+shift+e
  wait_for '[ "$(maps)" -gt "$before" ] && active_is Lexorin' || fail "the next press opened no panel (try $try)"
  page Lexorin find "$text" || fail "the next opening does not show its selection (try $try)"
  LEXORIN_READER_TIMEOUT=1 page Lexorin absent "First opening $try" ||
    fail "the next opening shows the text of the one Escape closed (try $try)"
  close_panel

  kill "$app"
  wait "$app" 2>/dev/null || true
  # Its windows gone before the next start: their unmapping is not the next start-up's.
  wait_for '[ -z "$(find_windows --name "^Lexorin$")" ]' || fail "lexorin's panel outlived it (try $try)"
  sleep 0.5
  echo "ok   try $try: Escape at once closed the first opening, the next one opened and closed"
done
echo "escape at the first opening: ok"
