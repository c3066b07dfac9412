#!/usr/bin/env bash
# The shipped lexorin's panel on a desktop without a compositing manager
# (openbox alone), where a transparent window's clear areas would show black:
#   1. outside the card the screen shows what lies behind the panel, and the card itself is drawn;
#   2. while the panel opens no black box is seen where the card will be;
#   3. the window's X shape is the card with its corner handles, and goes and comes back with a
#      compositor (xcompmgr).
# Runs inside tests/support/with-desktop.
#   panel_card.sh <lexorin> <find-window>
set -euo pipefail
lexorin=$1 find_window=$2
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
fail() {
  echo "FAIL $*"
  cp "$work"/*.png "${LEXORIN_TEST_SHOTS:-/tmp}/" 2>/dev/null || true
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}
shot() { import -screen -window root "$work/$1.png"; }
# The pixels of a rectangle of a screenshot, as text.
region() { convert "$work/$1.png" -crop "$2" +repage txt:- | tail -n +2 | awk '{print $3}'; }
# Mean brightness (0 to 1) of a rectangle of a screenshot.
brightness() { convert "$work/$1.png" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:; }
panel() { find_windows --onlyvisible --name '^Lexorin$' | head -1; }
shape_of() { xwininfo -id "$1" -shape | grep -E "Window shape extents|No window shape"; }

# A backdrop that is neither black nor white, so that both a black frame and a missing card show.
xsetroot -solid "#3366cc"
[ -z "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o 'window id')" ] && fail "no window manager"

"$lexorin" 2>"$work/err" &
pids+=($!)
app=$!
# The panel window exists once the page is loading; the shortcut is registered by then.
window_soon --name '^Lexorin$' >/dev/null || fail "lexorin did not start"
sleep 2
shot before

# Opening: screenshots of the card's middle as fast as they come, while the panel appears.
xdotool key ctrl+shift+e
n=0
end=$((SECONDS + 3))
while [ $SECONDS -lt $end ]; do
  import -screen -window root -crop 200x100+583+334 "$work/opening-$n.png" 2>/dev/null || true
  n=$((n + 1))
done
wait_for '[ -n "$(panel)" ]' || fail "the shortcut did not show the panel"
sleep 1
shot after

window=$(panel)
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "panel at ${X},${Y} size ${WIDTH}x${HEIGHT}; $n screenshots while it opened"

# 1. The 20 px margin around the card shows the backdrop, exactly as before the panel opened, but for
#    the corner handles (16 px squares centred on the card's corners, which take the pointer). The
#    card's edges are drawn.
for rect in "${WIDTH}x12+${X}+${Y}" "${WIDTH}x12+${X}+$((Y + HEIGHT - 12))" \
            "12x${HEIGHT}+${X}+${Y}" "12x${HEIGHT}+$((X + WIDTH - 12))+${Y}" \
            "$((WIDTH - 56))x20+$((X + 28))+${Y}" "$((WIDTH - 56))x20+$((X + 28))+$((Y + HEIGHT - 20))" \
            "20x$((HEIGHT - 56))+${X}+$((Y + 28))" "20x$((HEIGHT - 56))+$((X + WIDTH - 20))+$((Y + 28))"; do
  [ "$(region before "$rect")" = "$(region after "$rect")" ] || fail "outside the card, $rect differs from the backdrop"
done
echo "ok   outside the card the backdrop shows"
for rect in "1x1+$((X + 21))+$((Y + HEIGHT / 2))" "1x1+$((X + WIDTH / 2))+$((Y + 21))" \
            "1x1+$((X + WIDTH - 22))+$((Y + HEIGHT / 2))" "1x1+$((X + WIDTH / 2))+$((Y + HEIGHT - 22))"; do
  [ "$(region before "$rect")" != "$(region after "$rect")" ] || fail "the card is not drawn at $rect"
done
awk -v b="$(brightness after "200x100+$((X + 200))+$((Y + 100))")" 'BEGIN { exit !(b > 0.5) }' ||
  fail "the card is dark"
echo "ok   the card is drawn up to its edges"

# 2. No dark box while opening: where the card will be, the screenshots show the backdrop, then the
#    card. Without a compositor a window's newly shown pixels are black until it paints them, which a
#    loaded machine can stretch to the length of one screenshot; the fault was a box that stayed for
#    about 0.3 s, over several screenshots in a row.
dark_before=0
for ((i = 0; i < n; i++)); do
  [ -f "$work/opening-$i.png" ] || continue
  b=$(convert "$work/opening-$i.png" -colorspace Gray -format "%[fx:mean]" info:)
  if awk -v b="$b" 'BEGIN { exit !(b < 0.2) }'; then
    [ "$dark_before" = 1 ] && { cp "$work/opening-$i.png" "$work/flash.png"; fail "a dark box showed while the panel opened (screenshots $((i - 1)) and $i)"; }
    dark_before=1
  else
    dark_before=0
  fi
done
echo "ok   no dark box while opening"

# 3. The shape is the card with its handles, and follows the compositor in both directions.
[ "$(shape_of "$window")" = "  Window shape extents:  $((WIDTH - 24))x$((HEIGHT - 24))+12+12" ] ||
  fail "shape without a compositor: $(shape_of "$window")"
xcompmgr >/dev/null 2>&1 &
compositor=$!
pids+=($compositor)
wait_for '[ "$(shape_of "$window")" = "  No window shape defined" ]' || fail "shape with a compositor: $(shape_of "$window")"
kill "$compositor"
wait "$compositor" 2>/dev/null || true
wait_for '[ "$(shape_of "$window")" = "  Window shape extents:  $((WIDTH - 24))x$((HEIGHT - 24))+12+12" ]' ||
  fail "shape once the compositor ended: $(shape_of "$window")"
echo "ok   the shape follows the compositor"
kill -0 "$app" || fail "lexorin ended"
echo "panel card: ok"
