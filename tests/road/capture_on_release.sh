#!/usr/bin/env bash
# The shipped lexorin captures at the shortcut's release, which its key grab receives:
#   1. held past the keyboard's auto-repeat, the shortcut opens nothing while its key is down;
#   2. the key let go while Ctrl and Shift stay down opens the panel once, with the selection;
#   3. a second hold, with the panel shown again from the editor, does the same.
# Runs inside tests/support/with-desktop.
#   capture_on_release.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice>
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
cleanup() {
  xdotool keyup e ctrl shift 2>/dev/null || true
  scratch_cleanup
}
trap cleanup EXIT
fail() {
  echo "FAIL $*"
  echo "--- window events"; cat "$work/events"
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}
maps() { grep -c "^map .* 0 " "$work/events" || true; }

start_service "$service" light
# A quick auto-repeat, so that each hold below repeats the key many times.
xset r on
xset r rate 200 40

# The watcher and the editor end when their standard input closes: with this script. The editor
# reads its lines (text, selection) from descriptor 3.
mkfifo "$work/watch.in" "$work/editor.in"
exec 3<>"$work/editor.in" 4<>"$work/watch.in"
"$watch" Lexorin <"$work/watch.in" >"$work/events" &
pids+=($!)
wait_for 'grep -q "^ready" "$work/events"' || fail "map-watch did not start"
"$editor" "$work/editor.report" "" <"$work/editor.in" >/dev/null 2>&1 &
pids+=($!)
wait_for '[ -n "$(xdotool search --name "^Road Editor$" 2>/dev/null)" ]' || fail "no editor window"
editor_window=$(xdotool search --name '^Road Editor$' | head -1)

"$lexorin" 2>"$work/err" &
app=$!
pids+=($app)
# Ready once the start-up's drawing of the panel is over.
wait_for 'grep -q "^unmap " "$work/events"' || fail "lexorin did not start"

for text in "Held past the repeat" "Held a second time"; do
  printf '0 %d 1 %s\n' "${#text}" "$text" >&3
  sleep 0.3
  xdotool windowactivate --sync "$editor_window"
  wait_for '[ "$(xdotool getactivewindow)" = "$editor_window" ]' || fail "the editor did not become active"
  before=$(maps)

  # 1. Held: nothing opens.
  xdotool keydown ctrl+shift+e
  sleep 1.5
  [ "$(maps)" = "$before" ] || fail "the panel opened while the shortcut's key was held ($text)"

  # 2. The key up, the modifiers still down: one opening, with the selection.
  xdotool keyup e
  wait_for '[ "$(maps)" -gt "$before" ]' || fail "the release did not open the panel ($text)"
  "$reader" "$app" Lexorin find "$text" || fail "the panel does not show the selection ($text)"
  xdotool keyup ctrl shift
  sleep 0.5
  [ "$(maps)" = $((before + 1)) ] || fail "one hold opened the panel $(($(maps) - before)) times ($text)"
  echo "ok   $text: opened once at the release, with the selection"

  closed=$(grep -c "^unmap " "$work/events")
  xdotool key Escape
  wait_for '[ "$(grep -c "^unmap " "$work/events")" -gt "$closed" ]' || fail "Escape did not close the panel"
done
kill -0 "$app" || fail "lexorin ended"
echo "capture on release: ok"
