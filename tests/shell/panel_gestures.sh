#!/usr/bin/env bash
# The shipped lexorin's panel moved by its top strip and sized by its corner
# handles with real pointer motion (XTest, through xdotool), as fast as the
# pointer goes: the window ends exactly where the pointer says, drag after drag.
# Runs inside tests/support/with-desktop, against the development service so
# that the panel shows its editor.
#   panel_gestures.sh <lexorin> <devservice> <page-reader> <find-window>
set -euo pipefail
lexorin=$1
devservice=$2
reader=$3
find_window=$4
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
fail() {
  echo "FAIL $*"
  import -screen -window root "${LEXORIN_TEST_SHOTS:-/tmp}/panel_gestures.png" 2>/dev/null || true
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}

start_service "$devservice" system

"$lexorin" 2>"$work/err" &
pids+=($!)
app=$!
window_soon --name '^Lexorin$' >/dev/null || fail "lexorin did not start"
sleep 2
xdotool key ctrl+shift+e
panel() { find_windows --onlyvisible --name '^Lexorin$' | head -1; }
wait_for '[ -n "$(panel)" ]' || fail "the shortcut did not show the panel"
window=$(panel)
geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
# Until the window stands still where it should.
expect_geometry() {  # x y width height what
  local want="$1 $2 $3 $4"
  wait_for 'geometry; [ "$X $Y $WIDTH $HEIGHT" = "$want" ]' || fail "$5: at $X,$Y size ${WIDTH}x$HEIGHT, expected $want"
  echo "ok   $5"
}
# Until the page shows its actions and the window stands on screen: a show keeps the window off
# screen until the page has painted, which a busy machine makes late.
"$reader" "$app" Lexorin find "Upper case" >/dev/null || fail "the panel shows no actions"
wait_for 'geometry; [ "$X" -ge 0 ] && [ "$Y" -ge 0 ]' || fail "the panel did not come on screen: at $X,$Y"

# A gesture: press at (x, y), the pointer to (x + dx, y + dy) in `steps` moves 15 ms apart (a quick
# hand: each move reaches the page while the window is still on its way to the last one), a release
# after `hold` seconds.
flick() {  # x y dx dy steps hold
  local x=$1 y=$2 dx=$3 dy=$4 steps=$5 hold=$6 moves=()
  xdotool mousemove "$x" "$y"
  sleep 0.3
  for ((i = 1; i <= steps; i++)); do moves+=(mousemove $((x + dx * i / steps)) $((y + dy * i / steps)) sleep 0.015); done
  xdotool mousedown 1 sleep 0.1 "${moves[@]}" sleep "$hold" mouseup 1
  sleep 0.3
}

geometry
x0=$X y0=$Y w0=$WIDTH h0=$HEIGHT
# The strip is the card's top 4 px; the card is 20 px in from the window's edges.
flick $((x0 + 300)) $((y0 + 21)) -250 -200 5 0
expect_geometry $((x0 - 250)) $((y0 - 200)) "$w0" "$h0" "a fast flick up and left lands under the pointer"
flick $((x0 + 50)) $((y0 - 179)) 300 250 3 0
expect_geometry $((x0 + 50)) $((y0 + 50)) "$w0" "$h0" "the next flick at once, down and right, too"
flick $((x0 + 350)) $((y0 + 71)) -50 -50 1 0
expect_geometry "$x0" "$y0" "$w0" "$h0" "and one single jump back"
# Taken 3 px into the strip and flung to the top of the screen: the card's top edge, and with it the
# strip, stops at the screen's top instead of going past it.
flick $((x0 + 300)) $((y0 + 23)) 0 $((-y0 - 23)) 3 0
expect_geometry "$x0" -20 "$w0" "$h0" "the strip stops at the top of the screen"
flick $((x0 + 300)) 3 0 $((y0 + 20)) 2 0
expect_geometry "$x0" "$y0" "$w0" "$h0" "and is taken from there again"

# Corner handles, pressed 6 px inside the card's corner (the shape cuts the corner itself away
# without a compositor). A release a moment after the last move, as a hand does.
flick $((x0 + w0 - 26)) $((y0 + h0 - 26)) 150 100 4 0.2
expect_geometry "$x0" "$y0" $((w0 + 150)) $((h0 + 100)) "the bottom-right handle grows the window to the pointer"
flick $((x0 + 26)) $((y0 + 26)) -100 -80 4 0.2
expect_geometry $((x0 - 100)) $((y0 - 80)) $((w0 + 250)) $((h0 + 180)) \
  "the top-left handle grows it up and left; the bottom-right corner stays"
flick $((x0 - 100 + w0 + 250 - 26)) $((y0 - 80 + 26)) -700 -50 3 0.2
expect_geometry $((x0 - 100)) $((y0 - 130)) 400 $((h0 + 230)) "the top-right handle inward stops at the minimum width"

shape=$(xwininfo -id "$window" -shape | grep -E "Window shape extents|No window shape")
# The card and the handles centred on its corners, 8 px beyond it.
[ "$shape" = "  Window shape extents:  376x$((h0 + 230 - 24))+12+12" ] || fail "the shape did not follow the size: $shape"
echo "ok   the shape follows the size"
kill -0 "$app" || fail "lexorin ended"
echo "panel gestures: ok"
