#!/usr/bin/env bash
# The open panel sits still: its web process sleeps once the opening is drawn, and its text caret
# is drawn and holds steady. A blinking caret, or a scroller's overlay scroll bar that WebKit fades
# in and out after each showing, keeps the page woken many times a second (the bench's open-panel
# wake-ups). On the shipped lexorin with its own rendering settings: the web process's main thread
# wakes a few times at most in 1.5 s, from 1 s after the text showed; read back from the screen,
# the caret after End and after Home differ (it is drawn), and the same spot looks the same for
# 2.4 s, four blink phases of the desktop's default pace.
# Runs inside tests/support/with-desktop.
#   panel_at_rest.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice> <find-window>
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 find_window=$6
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"

start_panel_desktop "$service" "$watch" "$editor"
text="A steady caret"
select_all_of "$text"
start_lexorin env -u WEBKIT_DISABLE_COMPOSITING_MODE "$lexorin"
xdotool windowactivate --sync "$editor_window"
xdotool key ctrl+shift+e
"$reader" "$app" Lexorin find "$text" >/dev/null || fail "the shortcut did not open the panel on the selection"
wait_for '[ "$(xdotool getactivewindow)" != "$editor_window" ]' || fail "the panel did not become active"

# Times the main thread of each web process went to sleep waiting (an animation's every frame is one).
sleeps() {
  local web total=0
  for web in $(pgrep -P "$app" -f WebKitWebProcess); do
    total=$((total + $(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$web/status")))
  done
  echo "$total"
}
sleep 1
before=$(sleeps)
sleep 1.5
woken=$(($(sleeps) - before))
[ "$woken" -le 15 ] || fail "the web process woke $woken times in 1.5 s with the panel open and at rest"
echo "ok   the web process rests with the panel open ($woken wake-ups in 1.5 s)"
eval "$(xdotool getwindowgeometry --shell "$(xdotool getactivewindow)")"
# The editor's first line, inside the card's margin.
band="$((WIDTH - 80))x40+$((X + 40))+$((Y + 20))"
sample() { import -screen -window root -crop "$band" rgb:- | md5sum | cut -d' ' -f1; }

xdotool key End
sleep 0.5
at_end=$(sample)
for i in $(seq 1 8); do
  sleep 0.3
  [ "$(sample)" = "$at_end" ] || {
    [ -z "${LEXORIN_SCREENSHOT_DIR:-}" ] || { mkdir -p "$LEXORIN_SCREENSHOT_DIR"; import -screen -window root "$LEXORIN_SCREENSHOT_DIR/changed.png"; }
    fail "the caret's line changed $((i * 300)) ms after the caret came to rest: it blinks"
  }
done
echo "ok   the caret holds steady"

xdotool key Home
sleep 0.5
[ "$(sample)" != "$at_end" ] || fail "the line looks the same with the caret at its start and at its end: no caret is drawn"
echo "ok   the caret is drawn"
kill -0 "$app" || fail "lexorin ended"
echo "panel at rest: ok"
