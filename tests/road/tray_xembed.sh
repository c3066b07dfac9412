#!/usr/bin/env bash
# The shipped lexorin where no StatusNotifierItem host runs and its icon falls back to an XEmbed
# tray that tells no colours (trayer on a dark tint, which sets no _NET_SYSTEM_TRAY_COLORS):
#   1. the icon stands out from the tray's dark background;
#   2. pointing at it shows its tooltip.
# Runs inside tests/support/with-desktop.
#   tray_xembed.sh <lexorin>
set -euo pipefail
lexorin=$1
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
fail() {
  echo "FAIL $*"
  import -screen -window root "${LEXORIN_TEST_SHOTS:-/tmp}/tray_xembed.png" 2>/dev/null || true
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}

trayer --tint 0x202020 --transparent true --alpha 0 --edge top --align right --widthtype request --height 32 \
  >/dev/null 2>&1 &
pids+=($!)
wait_for 'xwininfo -root -tree | grep -q "(\"panel\" \"trayer\")"' || fail "the tray did not start"

"$lexorin" 2>"$work/err" &
app=$!
pids+=($app)
# The icon's window, embedded in the tray: its size and place on the screen.
icon() { xwininfo -root -tree | grep '"Lexorin": ("app.lexorin.main"' | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$'; }
wait_for '[ -n "$(icon)" ]' 60 || fail "no icon in the tray"
read -r size at < <(icon)
width=${size%%x*} rest=${size#*x} height=${rest%%+*}
x=$(cut -d+ -f2 <<<"$at") y=$(cut -d+ -f3 <<<"$at")
sleep 1

# 1. Against the tray's own colour (the icon's corner, outside the round mark), the pixels that
#    stand out clearly.
import -screen -window root -crop "${width}x$height+$x+$y" +repage "$work/icon.png"
background=$(convert "$work/icon.png" -colorspace Gray -format "%[fx:p{0,0}]" info:)
seen=$(convert "$work/icon.png" -colorspace Gray -fx "abs(u-$background)>0.3" -format "%[fx:round(mean*w*h)]" info:)
[ "$seen" -ge 40 ] || fail "the icon does not stand out from the tray ($seen pixels on $background)"
echo "ok   the icon stands out from the dark tray ($seen pixels)"

# 2. Pointed at, it shows a tooltip.
tooltips() {
  for w in $(xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' ); do
    xwininfo -id "$w" 2>/dev/null | grep -q "IsViewable" &&
      xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && echo "$w"
  done
}
xdotool mousemove $((x + width / 2)) $((y + height / 2))
wait_for '[ -n "$(tooltips)" ]' 20 || fail "no tooltip over the icon"
echo "ok   pointing at the icon shows its tooltip"
kill -0 "$app" || fail "lexorin ended"
echo "tray xembed: ok"
