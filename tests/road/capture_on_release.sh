#!/usr/bin/env bash
# When the shipped lexorin captures: at the shortcut's press where the application shows its
# selection on the accessibility bus, at the release only where the selection must be copied (a
# copy keystroke sent while the user holds Shift would be another key):
#   1. over the road editor (on the bus), the shortcut held past the keyboard's auto-repeat opens the
#      panel while its key is still down, once, with the selection; the repeats reach no window;
#   2. a second hold, with the panel shown again from the editor, does the same;
#   3. over an application off the bus, nothing opens while a key of the shortcut is down, the
#      modifiers included; once all are up the panel opens once, with the copied selection.
# Runs inside tests/support/with-desktop.
#   capture_on_release.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice> <capture-target>
#                         <find-window>
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 target=$6 find_window=$7
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
cleanup() {
  xdotool keyup e ctrl shift 2>/dev/null || true
  scratch_cleanup
}
trap cleanup EXIT
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"

# A quick auto-repeat, so that each hold below repeats the key many times.
xset r on
xset r rate 200 40

start_panel_desktop "$service" "$watch" "$editor"
start_lexorin "$lexorin"

for text in "Held past the repeat" "Held a second time"; do
  select_all_of "$text"
  before=$(maps)

  # 1. Held: the panel opens while the key is down, with the selection.
  xdotool keydown ctrl+shift+e
  wait_for '[ "$(maps)" -gt "$before" ]' || fail "the press did not open the panel ($text)"
  page Lexorin find "$text" || fail "the panel does not show the selection ($text)"
  # Still held, well past the auto-repeat's start: the repeats open nothing more.
  sleep 1
  xdotool keyup e
  xdotool keyup ctrl shift
  sleep 0.5
  [ "$(maps)" = $((before + 1)) ] || fail "one hold opened the panel $(($(maps) - before)) times ($text)"
  [ "$(cat "$work/editor.report")" = "$text" ] || fail "the held key reached the editor: $(cat "$work/editor.report")"
  echo "ok   $text: opened once at the press, with the selection"
  close_panel
done

# 3. An application off the accessibility bus: its selection is copied, after every key is up.
"$target" --no-a11y --class OffTheBus --report "$work/target.report" --focus entry --text "copied words" \
  --select 0 6 >/dev/null 2>&1 &
pids+=($!)
wait_for 'grep -q "^ready" "$work/target.report" 2>/dev/null' || fail "the application off the bus did not start"
activate OffTheBus
before=$(maps)
xdotool keydown ctrl+shift+e
sleep 0.8
[ "$(maps)" = "$before" ] || fail "the panel opened while the shortcut was held over an application off the bus"
xdotool keyup e
sleep 0.3
[ "$(maps)" = "$before" ] || fail "the panel opened while the modifiers were held over an application off the bus"
xdotool keyup ctrl shift
wait_for '[ "$(maps)" -gt "$before" ]' || fail "the release did not open the panel over an application off the bus"
page Lexorin find "copied" || fail "the panel does not show the copied selection"
sleep 0.5
[ "$(maps)" = $((before + 1)) ] || fail "one hold opened the panel $(($(maps) - before)) times over an application off the bus"
echo "ok   off the bus: opened once when the keys were up, with the copied selection"
close_panel

kill -0 "$app" || fail "lexorin ended"
echo "capture on press, copy on release: ok"
