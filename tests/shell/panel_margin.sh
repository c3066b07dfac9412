#!/usr/bin/env bash
# The shipped lexorin's panel takes the pointer on its card and on the card's corner handles only,
# without a compositing manager (openbox alone, the window cut to that shape) and with one
# (xcompmgr, the whole window drawn, its margin clear):
#   1. a press 4 px outside each corner of the card, on the handle's part beyond it, resizes the
#      panel from that corner;
#   2. a click in the clear margin beside the card reaches the window behind, and the panel, which
#      has lost the focus, closes;
#   3. the window asks compositing managers for no shadow of theirs: its margin is the page's own.
# Runs inside tests/support/with-desktop.
#   panel_margin.sh <lexorin> <click-catcher> <map-watch> <find-window>
set -euo pipefail
lexorin=$1 catcher=$2 watch=$3 find_window=$4
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/panel_desktop.sh"
failure_context() {
  import -screen -window root "${LEXORIN_TEST_SHOTS:-/tmp}/panel_margin.png" 2>/dev/null || true
  echo "--- clicks behind"; cat "$work/clicks" 2>/dev/null || true
}

# The window behind ends when its standard input closes: with this script.
mkfifo "$work/input"
exec 3<>"$work/input"
"$catcher" Behind <"$work/input" >"$work/clicks" &
pids+=($!)
wait_for 'grep -q "^ready" "$work/clicks"' || fail "the window behind did not open"
start_watch "$watch"
# At start-up the panel is drawn once off screen and hidden again; it is opened after that.
start_lexorin "$lexorin"

panel() { find_windows --onlyvisible --name '^Lexorin$' | head -1; }
geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
pixel() { import -screen -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -n 1 | awk '{print $3}'; }
shape() { xwininfo -id "$window" -shape | grep -E "Window shape extents|No window shape"; }
backdrop=$(pixel 5 5)

# Opens the panel and waits until its card is drawn (the page's content, and with it its handlers).
open_panel() {
  xdotool key ctrl+shift+e
  wait_for '[ -n "$(panel)" ]' || fail "$1: the shortcut did not show the panel"
  window=$(panel)
  geometry
  wait_for '[ "$(pixel $((X + WIDTH / 2)) $((Y + 22)))" != "$backdrop" ]' || fail "$1: the card is not drawn"
}

# A press at (px, py) in the window, the pointer moved by (dx, dy), held until the window has
# followed, and released: the window must end moved by (mx, my) and grown by (dx', dy').
resize_from() {  # what px py dx dy
  geometry
  local want_x=$X want_y=$Y want_w=$WIDTH want_h=$HEIGHT
  case $1 in *left*) want_x=$((X + $4)) want_w=$((WIDTH - $4)) ;; *) want_w=$((WIDTH + $4)) ;; esac
  case $1 in top*) want_y=$((Y + $5)) want_h=$((HEIGHT - $5)) ;; *) want_h=$((HEIGHT + $5)) ;; esac
  local want="$want_x $want_y $want_w $want_h"
  xdotool mousemove $((X + $2)) $((Y + $3))
  sleep 0.3
  xdotool mousedown 1 sleep 0.2 mousemove $((X + $2 + $4 / 2)) $((Y + $3 + $5 / 2)) sleep 0.1 \
    mousemove $((X + $2 + $4)) $((Y + $3 + $5))
  wait_for 'geometry; [ "$X $Y $WIDTH $HEIGHT" = "$want" ]' 20 ||
    { xdotool mouseup 1; fail "$mode: a press 4 px outside the card's $1 corner did not resize: at $X,$Y size ${WIDTH}x$HEIGHT, expected $want"; }
  xdotool mouseup 1
  sleep 0.3
  geometry
  [ "$X $Y $WIDTH $HEIGHT" = "$want" ] || fail "$mode: the window moved after the release from the $1 corner"
}

check_panel() {  # mode, the window's X shape expected while open
  mode=$1 expected_shape=$2
  open_panel "$mode"
  wait_for '[[ "$(shape)" == $expected_shape ]]' || fail "$mode: the window's shape is $(shape)"
  [ -z "${LEXORIN_SCREENSHOT_DIR:-}" ] || { mkdir -p "$LEXORIN_SCREENSHOT_DIR"; import -screen -window root "$LEXORIN_SCREENSHOT_DIR/$mode.png"; }
  # 1. The card is 20 px in from the window's edges; each handle reaches 8 px beyond its corner.
  geometry
  resize_from "top left" 16 16 -30 -20
  geometry
  resize_from "top right" $((WIDTH - 17)) 16 30 -20
  geometry
  resize_from "bottom right" $((WIDTH - 17)) $((HEIGHT - 17)) 30 20
  geometry
  resize_from "bottom left" 16 $((HEIGHT - 17)) -30 20
  echo "ok   $mode: a press 4 px outside each corner of the card resizes the panel"

  # 2. A click in the margin, halfway down the left edge, 12 px outside the card.
  geometry
  local x=$((X + 8)) y=$((Y + HEIGHT / 2))
  : >"$work/clicks"
  xdotool mousemove "$x" "$y" click 1
  wait_for 'grep -q "^press 1 $x $y$" "$work/clicks"' 10 || fail "$mode: a click in the margin did not reach the window behind"
  wait_for '[ -z "$(panel)" ]' || fail "$mode: the panel stayed open after a click behind it"
  echo "ok   $mode: a click in the margin reaches the window behind, and the panel closes"
}

# Without a compositor the window is cut to the card and its handles; with one it is not cut at all,
# and its margin is drawn clear.
check_panel "without a compositor" "*Window shape extents:*"
xcompmgr >/dev/null 2>&1 &
pids+=($!)
check_panel "with xcompmgr" "*No window shape defined"

# 3. No shadow of the compositor's: the margin is declared the page's own, and the per-window
#    switch of compton and picom is off.
[ "$(xprop -id "$window" _GTK_FRAME_EXTENTS)" = "_GTK_FRAME_EXTENTS(CARDINAL) = 20, 20, 20, 20" ] ||
  fail "frame extents: $(xprop -id "$window" _GTK_FRAME_EXTENTS)"
[ "$(xprop -id "$window" _COMPTON_SHADOW)" = "_COMPTON_SHADOW(CARDINAL) = 0" ] || fail "shadow switch: $(xprop -id "$window" _COMPTON_SHADOW)"
echo "ok   the window asks compositing managers for no shadow"
kill -0 "$app" || fail "lexorin ended"
echo "panel margin: ok"
