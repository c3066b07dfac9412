#!/usr/bin/env bash
# The shipped lexorin's panel shows each opening's own text from the first frame seen, never the
# text of the opening before: without a compositing manager, with one (xcompmgr, where the panel
# fades in), and for a selection of 1 MB that the page takes long to lay out.
# The opening before holds a text of solid blocks, which darkens and stripes the text area; the
# opening watched holds dots, which leave it light and even. No frame the screen shows where the
# panel is, from its mapping on, may have a text area striped like the blocks and darker than
# halfway from the backdrop to them. (A frame of a card not yet drawn is dark but even: without a
# compositor X shows newly revealed parts black until they are painted, for a frame or so.)
# Runs inside tests/support/with-desktop.
#   panel_first_frame.sh <lexorin> <road-editor> <page-reader> <devservice> <screen-frames>
#                        <find-window>
set -euo pipefail
lexorin=$1 editor=$2 reader=$3 service=$4 frames=$5 find_window=$6
wait_seconds=60
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
fail() {
  echo "FAIL $*"
  [ -z "${LEXORIN_TEST_SHOTS:-}" ] || cp -r "$work"/frames-* "$LEXORIN_TEST_SHOTS/" 2>/dev/null || true
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}
panel_mapped() { find_windows --onlyvisible --name '^Lexorin$' >/dev/null; }

start_service "$service" light
# A light backdrop (a compositing manager paints its own grey instead).
xsetroot -solid "#f0f0f0"

start_editor "$editor"

"$lexorin" 2>"$work/err" &
app=$!
pids+=($app)
window_soon --name '^Lexorin$' >/dev/null || fail "lexorin did not start"
sleep 3

blocks=$(printf '█%.0s' $(seq 1 3000))
dots=$(printf '.%.0s' $(seq 1 40))
large=$(head -c 1048576 < /dev/zero | tr '\0' '.')

# Opens the panel over the editor holding $1 selected; waits until the page shows $2.
open_with() {
  printf '0 %d 1 %s\n' "${#1}" "$1" >&3
  # The editor reports its text once it holds it (1 MB takes a while on a busy machine).
  printf '%s' "$1" >"$work/expected"
  wait_for 'cmp -s "$work/expected" "$work/editor.report"' || fail "the editor did not take the text"
  xdotool windowactivate --sync "$editor_window"
  wait_for '[ "$(xdotool getactivewindow)" = "$editor_window" ]' || fail "the editor did not become active"
  xdotool key ctrl+shift+e
  wait_for panel_mapped || fail "the shortcut did not open the panel"
  "$reader" "$app" Lexorin find "$2" || fail "the panel does not show its selection"
}
close_panel() {
  xdotool key Escape
  wait_for '! panel_mapped' || fail "Escape did not close the panel"
}
# Mean brightness (0 to 1) of the text area in a frame of the panel's window, and how much it varies.
text_area() { convert "$1" -crop 480x80+60+40 +repage -colorspace Gray -format "%[fx:mean] %[fx:standard_deviation]\n" info:; }

# Opens with `$1` after an opening with the blocks, recording the frames; none may show the blocks.
watch_opening() {
  local name=$1 text=$2 shown=$3 watch_ms=$4
  open_with "$blocks" "████"
  eval "$(xdotool getwindowgeometry --shell "$(find_windows --onlyvisible --name '^Lexorin$' | head -1)")"
  local area="${WIDTH}x${HEIGHT}+${X}+${Y}"
  # What the screen shows there, once a compositor (slow on a busy machine) has drawn it: the
  # blocks, then after closing the backdrop.
  shot_stripes() {
    import -screen -window root -crop "$area" "$work/$1.ppm"
    read -r _ stripes < <(text_area "$work/$1.ppm")
    awk -v s="$stripes" "BEGIN { exit !(s $2 0.25) }"
  }
  local stripes
  wait_for 'shot_stripes blocks ">"' 10 || fail "$name: the blocks do not stripe the text area ($stripes)"
  close_panel
  wait_for 'shot_stripes backdrop "<="' 10 || fail "$name: the closed panel stays on screen ($stripes)"
  local old backdrop
  read -r old stripes < <(text_area "$work/blocks.ppm")
  read -r backdrop _ < <(text_area "$work/backdrop.ppm")
  awk -v o="$old" -v b="$backdrop" 'BEGIN { exit !(o < b - 0.1) }' ||
    fail "$name: the blocks ($old) do not darken the text area against the backdrop ($backdrop)"
  local limit
  limit=$(awk -v o="$old" -v b="$backdrop" 'BEGIN { print (o + b) / 2 }')
  mkdir -p "$work/frames-$name"
  "$frames" Lexorin "$watch_ms" "$work/frames-$name" >"$work/frames-$name.txt" &
  local watcher=$!
  wait_for 'grep -q "^ready" "$work/frames-$name.txt"' || fail "screen-frames did not start"
  open_with "$text" "$shown"
  wait "$watcher" || fail "screen-frames failed"
  local n=0
  while read -r index at; do
    [ "$index" = ready ] && continue
    read -r b s < <(text_area "$work/frames-$name/$index.ppm")
    awk -v b="$b" -v s="$s" -v l="$limit" 'BEGIN { exit !(b < l && s > 0.25) }' &&
      fail "$name: the frame $at ms after the mapping shows the old text ($b $s; the old text $old, the backdrop $backdrop)"
    n=$((n + 1))
  done <"$work/frames-$name.txt"
  [ "$n" -gt 0 ] || fail "$name: no frame was recorded"
  close_panel
  echo "ok   $name: none of $n frames showed the old text"
}

watch_opening "no compositor" "$dots" "$dots" 800
xcompmgr >/dev/null 2>&1 &
pids+=($!)
sleep 1
watch_opening "xcompmgr" "$dots" "$dots" 800
watch_opening "xcompmgr, 1 MB" "$large" "$dots" 2500
kill -0 "$app" || fail "lexorin ended"
echo "panel first frame: ok"
