#!/usr/bin/env bash
# The shipped lexorin draws its panel once at start-up before anyone asks for it, unseen:
#   1. the panel is mapped for it only far off screen and out of the window manager's hands
#      (override-redirect: no frame, no placing on screen), and is unmapped again;
#   2. the application the user works in keeps the focus and stays the active window all along, and
#      the panel's own focus hints are left as they were (none says "do not focus at map");
#   3. the first real opening then shows the captured selection, on screen, in a managed window;
#   4. started again, the shortcut pressed while the warm-up has the panel mapped (the page may not
#      listen yet) opens the panel with the selection, and Escape closes it.
# Runs inside tests/support/with-desktop.
#   panel_warm_up.sh <lexorin> <road-editor> <map-watch> <page-reader> <devservice> <find-window>
set -euo pipefail
lexorin=$1 editor=$2 watch=$3 reader=$4 service=$5 find_window=$6
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"

start_panel_desktop "$service" "$watch" "$editor"
text="Selected before the first opening"
select_all_of "$text"
wait_for '[ "$(xdotool getactivewindow)" = "$editor_window" ]' || fail "the editor did not become active"
focus=$(xdotool getwindowfocus)

"$lexorin" 2>"$work/err" &
app=$!
pids+=($app)

# 1. One mapping for the warm-up, then its unmapping, without any key pressed.
wait_for 'grep -q "^map " "$work/events" && grep -q "^unmap " "$work/events"' ||
  fail "the panel was not drawn and hidden again at start-up"
sleep 1
while read -r _ window override x y width height; do
  [ "$override" = 1 ] || fail "the warm-up's window was given to the window manager"
  { [ $((x + width)) -le 0 ] || [ $((y + height)) -le 0 ]; } || fail "the warm-up mapped the panel on screen at $x,$y"
done < <(grep "^map " "$work/events")
panel_window=$(grep "^map " "$work/events" | head -1 | cut -d' ' -f2)
[ "$(grep -c "^map " "$work/events")" = "$(grep -c "^unmap " "$work/events")" ] || fail "the panel stayed mapped"
echo "ok   the warm-up drew the panel off screen only, and hid it"

# 2. The editor kept the focus and stayed active.
if grep -E "^(active|focus) " "$work/events" | grep -q " $panel_window "; then
  fail "the panel took the focus or became active"
fi
[ "$(xdotool getwindowfocus)" = "$focus" ] || fail "the editor lost the keyboard focus"
[ "$(xdotool getactivewindow)" = "$editor_window" ] || fail "the editor is no longer the active window"
hints=$(xprop -id "$panel_window" WM_HINTS _NET_WM_USER_TIME)
if grep -q "input focus: False" <<<"$hints" || grep -q "_NET_WM_USER_TIME(CARDINAL) = 0$" <<<"$hints"; then
  fail "the warm-up left the panel refusing the focus at its first showing: $hints"
fi
echo "ok   the editor kept the focus; the panel's focus hints are as they were"

# 3. The first opening: managed, on screen, showing the selection.
before=$(grep -c "^map " "$work/events")
xdotool key ctrl+shift+e
wait_for '[ "$(grep -c "^map " "$work/events")" -gt "$before" ]' || fail "the shortcut did not open the panel"
"$reader" "$app" Lexorin find "$text" || fail "the first opening does not show the selection"
read -r _ window override x y width height < <(grep "^map " "$work/events" | tail -1)
[ "$window" = "$panel_window" ] || fail "another window opened: $window"
[ "$override" = 0 ] || fail "the panel opened out of the window manager's hands"
wait_for '[ "$(xdotool getactivewindow)" = "$panel_window" ]' || fail "the opened panel did not become active"
eval "$(xdotool getwindowgeometry --shell "$panel_window")"
{ [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1366 ] && [ $((Y + HEIGHT)) -le 768 ]; } ||
  fail "the panel opened off screen at $X,$Y"
[ -z "${LEXORIN_SCREENSHOT_DIR:-}" ] || { sleep 1; mkdir -p "$LEXORIN_SCREENSHOT_DIR"; import -screen -window root "$LEXORIN_SCREENSHOT_DIR/first-opening.png"; }
echo "ok   the first opening shows the selection on screen"
kill -0 "$app" || fail "lexorin ended"

# 4. Started again; the shortcut as soon as the warm-up maps the panel.
kill "$app"
wait "$app" 2>/dev/null || true
xdotool windowactivate --sync "$editor_window"
wait_for '[ "$(xdotool getactivewindow)" = "$editor_window" ]' || fail "the editor did not become active again"
mark=$(wc -l <"$work/events")
since() { tail -n +$((mark + 1)) "$work/events"; }
"$lexorin" 2>"$work/err" &
app=$!
pids+=($app)
wait_for 'since | grep -q "^map [0-9]* 1 "' 20 || fail "no warm-up after the restart"
xdotool key ctrl+shift+e
wait_for 'since | grep -q "^map [0-9]* 0 "' || fail "the shortcut during the warm-up did not open the panel"
"$reader" "$app" Lexorin find "$text" || fail "the panel opened during the warm-up does not show the selection"
panel_window=$(since | grep "^map [0-9]* 0 " | tail -1 | cut -d' ' -f2)
wait_for '[ "$(xdotool getactivewindow)" = "$panel_window" ]' || fail "the panel opened during the warm-up is not active"
maps=$(since | grep -c "^map [0-9]* 0 ")
xdotool key Escape
wait_for '[ "$(since | grep -c "^unmap ")" -gt "$(since | grep -c "^map [0-9]* 1 ")" ]' 10 ||
  fail "Escape did not close the panel opened during the warm-up"
[ "$(since | grep -c "^map [0-9]* 0 ")" = "$maps" ] || fail "the panel came back after Escape"
echo "ok   a shortcut during the warm-up opens the selection, and Escape closes it"
echo "panel warm-up: ok"
