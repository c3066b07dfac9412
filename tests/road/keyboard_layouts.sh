#!/usr/bin/env bash
# The shipped lexorin on keyboards of other layouts, driven by physical keys as a person with that
# keyboard presses them (E is keycode 26, 1 is 10, K is 45 on all of these):
#   1. for each layout, started under it and with each of its groups active in turn: Ctrl+Shift+E
#      opens the panel with the editor's selection, Ctrl+1 runs the first action, Ctrl+E puts its
#      result in place of the selection in the editor;
#   2. with a first layout that has no Latin letters, Ctrl+Alt+K recorded in the settings window is
#      saved, grabbed, and opens the panel.
# Runs inside tests/support/with-desktop.
#   keyboard_layouts.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice> <keyboard-group>
#                       <find-window>
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 group=$6 find_window=$7
wait_seconds=60
settings="$XDG_DATA_HOME/app.lexorin.main/settings.json"
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
app=""
cleanup() {
  setxkbmap -layout us 2>/dev/null || true
  scratch_cleanup
}
trap cleanup EXIT
failure_context() { echo "--- keyboard"; setxkbmap -query; }
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"
# shellcheck source=../support/tray_menu.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/tray_menu.sh"

# lexorin, ready, with its shortcut registered.
start_registered() {
  start_lexorin "$lexorin"
  ! grep -q "could not register" "$work/err" || fail "lexorin did not register its shortcut"
}
stop_lexorin() {
  kill "$app"
  wait "$app" 2>/dev/null || true
}

# The physical keys of Ctrl+Shift+E, then of Ctrl+1 and of Ctrl+E, from the selection to the replacement.
road() {
  local text=$1 result opened
  result=$(tr '[:lower:]' '[:upper:]' <<<"$text")
  select_all_of "$text"
  opened=$(maps)
  xdotool key ctrl+shift+26
  wait_for '[ "$(maps)" -gt "$opened" ]' || fail "Ctrl+Shift+E opened no panel ($text)"
  page Lexorin find "$text" || fail "the panel does not show the selection ($text)"
  page Lexorin find "Upper case" || fail "the panel shows no actions ($text)"
  wait_for "active_is Lexorin" || fail "the panel did not take the focus ($text)"
  xdotool key ctrl+10
  # The page is looked at once the few words have streamed in (60 ms apart): reading a web view over
  # the accessibility bus while it streams has crashed its web process on these machines.
  sleep 1
  page Lexorin find "$result" || fail "Ctrl+1 did not run the first action ($text)"
  # The footer offers Stop while the result streams, and Close again once it has ended.
  page Lexorin absent "Stop" || fail "the run did not end ($text)"
  xdotool key ctrl+26
  wait_for '[ "$(cat "$work/editor.report")" = "$result" ]' ||
    fail "Ctrl+E did not replace the selection: the editor holds '$(cat "$work/editor.report")' ($text)"
  echo "ok   $text"
}

start_panel_desktop "$service" "$watch" "$editor"

# 1. Each layout, with each of its groups active.
for layout in us us,ru ru,us de fr; do
  setxkbmap -layout "$layout"
  start_registered
  groups=$(($(tr -cd , <<<"$layout" | wc -c) + 1))
  for g in $(seq 1 "$groups"); do
    "$group" "$g" || fail "could not make group $g of $layout active"
    road "keys on $layout group $g"
  done
  stop_lexorin
done

# 2. A shortcut recorded on a keyboard whose first layout is Russian.
setxkbmap -layout ru,us
"$group" 1 || fail "could not make the Russian group active"
start_registered
wait_for 'menu_name=$(tray_name)' || fail "no tray item on the bus"
tray_click "$menu_name" 'Settings\.\.\.' || fail "no Settings... item"
page "Lexorin Settings" press "Record New" || fail "no Record New"
activate "Lexorin Settings"
xdotool key ctrl+alt+45
page "Lexorin Settings" find "Save" || fail "Ctrl+Alt+K was not recorded"
page "Lexorin Settings" press "Save" || fail "no Save"
wait_for 'grep -q "\"global_shortcut\": *\"CommandOrControl+Alt+KeyK\"" "$settings"' ||
  fail "Ctrl+Alt+K was not stored: $(cat "$settings")"
page "Lexorin Settings" absent "Failed to register" || fail "the recorded shortcut was refused"
select_all_of "recorded on a russian keyboard"
opened=$(maps)
xdotool key ctrl+alt+45
wait_for '[ "$(maps)" -gt "$opened" ]' || fail "the recorded Ctrl+Alt+K opened no panel"
page Lexorin find "recorded on a russian keyboard" || fail "the panel does not show the selection"
echo "ok   recorded on ru,us"
stop_lexorin
echo "keyboard layouts: ok"
