#!/usr/bin/env bash
# Escape pressed at once on the first opening after start-up: the panel is on screen and holds the
# keyboard focus well before the page has taken that opening in (half a second on a first opening),
# and the Escape that comes in that gap closes it all the same; the next opening shows its own
# selection and closes on Escape. Each try starts lexorin anew, since only its first opening is slow.
# Runs inside tests/support/with-desktop.
#   escape_at_first_opening.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice> [tries]
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 tries=${6:-3}
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"

start_service "$service" light
start_watch_and_editor "$watch" "$editor"

for try in $(seq 1 "$tries"); do
  seen=$(wc -l <"$work/events")
  "$lexorin" 2>"$work/err" &
  app=$!
  pids+=($app)
  # Ready once the start-up's drawing of the panel is over.
  wait_for '[ "$(tail -n +$((seen + 1)) "$work/events" | grep -c "^unmap ")" -gt 0 ]' ||
    fail "lexorin did not start (try $try)"

  select_all_of "First opening $try"
  closed=$(unmaps)
  # Escape the moment the panel takes the keyboard focus, sent from inside its focus-in: a key from a
  # process started once the focus is seen comes a few hundred milliseconds late. Not before: an
  # earlier Escape is the editor's.
  xdotool search --name '^Lexorin$' exec --sync --args 2 echo ready behave %@ focus key Escape \
    >"$work/escaper" 2>&1 &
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
  wait_for '[ -z "$(xdotool search --name "^Lexorin$" 2>/dev/null)" ]' || fail "lexorin's panel outlived it (try $try)"
  sleep 0.5
  echo "ok   try $try: Escape at once closed the first opening, the next one opened and closed"
done
echo "escape at the first opening: ok"
