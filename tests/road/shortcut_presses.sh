#!/usr/bin/env bash
# Presses of the shipped lexorin's shortcut that must not open the panel more than once, or read from
# lexorin's own windows:
#   1. another window activated right after an opening, while the panel ignores an early focus loss:
#      the panel goes once that time is over, and the next press opens it on the new selection;
#   2. pressed twice 100 ms apart over an application whose capture takes a while: one opening;
#      Escape closes it, and it does not come back;
#   3. pressed while the settings window has the focus: nothing is read from it, and no copy
#      keystroke reaches any window;
#   4. pressed while the settings window's recorder listens: nothing opens and nothing is recorded;
#      the recorder still takes the next combination.
# Runs inside tests/support/with-desktop.
#   shortcut_presses.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice> <hold-shortcut>
#                       <capture-target> <focus-thief> <find-window>
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 hold=$6 target=$7 thief=$8 find_window=$9
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"
# shellcheck source=../support/tray_menu.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/tray_menu.sh"

start_panel_desktop "$service" "$watch" "$editor"
start_lexorin "$lexorin"

# 1. The focus taken away while the panel comes up: another client activates the editor the moment
# the panel is active.
select_all_of "left at once"
before=$(maps) closed=$(unmaps)
"$thief" Lexorin "$(xdotool getactivewindow)" >"$work/thief.out" &
pids+=($!)
wait_for 'grep -q ready "$work/thief.out"' || fail "focus-thief did not start"
xdotool key ctrl+shift+e
wait_for '[ "$(maps)" -gt "$before" ] && active_is "Road Editor"' || fail "the panel did not come up, or kept the focus"
wait_for '[ "$(unmaps)" -gt "$closed" ]' 5 || fail "the panel stayed on screen without the focus"
select_all_of "a new selection"
before=$(maps)
xdotool key ctrl+shift+e
wait_for '[ "$(maps)" -gt "$before" ]' || fail "the next press opened no panel"
page Lexorin find "a new selection" || fail "the panel does not show the new selection"
LEXORIN_READER_TIMEOUT=1 page Lexorin absent "left at once" || fail "the panel still shows the text of the opening it left"
echo "ok   a focus loss while the panel came up closes it"
close_panel

# 2. Two presses, one opening, over an application whose capture takes a while (off the accessibility
# bus, its copy slower than the clipboard's wait): the second press comes while the first capture
# runs and its key stays down until the panel has the focus, so that a capture of its own would
# read the panel; Escape at once closes the panel, and it does not come back.
"$target" --no-a11y --class SlowCopy --report "$work/target.report" --focus entry --text "slowly copied" \
  --select 0 6 --copy-delay 1000 >/dev/null 2>&1 &
target_pid=$!
pids+=($target_pid)
wait_for 'grep -q "^ready" "$work/target.report" 2>/dev/null' || fail "the application off the bus did not start"
activate SlowCopy
before=$(maps) closed=$(unmaps) seen=$(wc -l <"$work/events")
xdotool key ctrl+shift+e sleep 0.1 keydown ctrl+shift+e
grep -q -m 1 "^active [0-9]* Lexorin$" < <(timeout 30 tail -n +$((seen + 1)) -f "$work/events") ||
  fail "the presses opened no panel with the focus"
xdotool keyup e keyup ctrl keyup shift key Escape
wait_for '[ "$(unmaps)" -gt "$closed" ]' || fail "Escape did not close the panel"
sleep 3
[ "$(maps)" = $((before + 1)) ] || fail "two presses opened the panel $(($(maps) - before)) times"
kill "$target_pid"
echo "ok   two presses: one opening, closed for good by Escape"

# 3. The shortcut over the settings window: another client holds Ctrl+C and reports any press of it.
wait_for 'menu_name=$(tray_name)' || fail "no tray item on the bus"
tray_click "$menu_name" 'Settings\.\.\.' || fail "no Settings... item"
page "Lexorin Settings" find "Record New" || fail "the settings page did not come up"
mkfifo "$work/hold.in"
"$hold" "Control+KeyC" <"$work/hold.in" >"$work/hold.out" &
pids+=($!)
exec 5<>"$work/hold.in"
wait_for 'grep -q held "$work/hold.out"' || fail "hold-shortcut did not take Ctrl+C"
activate "Lexorin Settings"
before=$(maps)
xdotool key ctrl+shift+e
wait_for '[ "$(maps)" -gt "$before" ]' || fail "the shortcut over the settings window opened no panel"
sleep 2
! grep -q "^pressed" "$work/hold.out" || fail "a copy keystroke was sent: $(grep -c "^pressed" "$work/hold.out") Ctrl+C"
echo "ok   over the settings window: nothing read, no copy keystroke"
close_panel
exec 5>&-

# 4. The recorder listening: the shortcut opens nothing and records nothing.
page "Lexorin Settings" press "Record New" || fail "no Record New"
activate "Lexorin Settings"
# Listening: Cancel is offered, Save not yet.
page "Lexorin Settings" find "Cancel" || fail "the recorder does not listen"
before=$(maps)
xdotool key ctrl+shift+e
sleep 2
[ "$(maps)" = "$before" ] || fail "the shortcut opened the panel while the recorder listened"
LEXORIN_READER_TIMEOUT=1 page "Lexorin Settings" absent "Save" || fail "the recorder took a key from the shortcut"
page "Lexorin Settings" find "Cancel" || fail "the recorder stopped listening"
xdotool key ctrl+alt+k
page "Lexorin Settings" find "Save" || fail "the recorder did not take Ctrl+Alt+K"
page "Lexorin Settings" press "Cancel" || fail "no Cancel"
echo "ok   the recorder listening: the shortcut opens and records nothing"

kill -0 "$app" || fail "lexorin ended"
echo "shortcut presses: ok"
