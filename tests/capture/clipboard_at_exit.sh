#!/usr/bin/env bash
# The shipped lexorin and the user's clipboard, with a clipboard manager running:
#   1. an image on the clipboard stays byte for byte across a capture through the copy keystroke
#      (mousepad kept off the accessibility bus, a selection in it), put back by lexorin;
#   2. after Quit from the tray the image is still on the clipboard, kept by the manager.
# Runs inside tests/support/with-desktop.
#   clipboard_at_exit.sh <manager> <lexorin> <map-watch> <page-reader> <devservice> <find-window>
#                        <selection-owner>
# <manager>: xfce4-clipman, which copies the clipboard at every change, or clipboard-keeper,
# which keeps only what an application hands it when it quits.
set -euo pipefail
manager=$1 lexorin=$2 watch=$3 reader=$4 service=$5 find_window=$6 owner=$7
wait_seconds=60
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/scratch.sh
. "$here/../support/scratch.sh"
# shellcheck source=../support/tray_menu.sh
. "$here/../support/tray_menu.sh"
# shellcheck source=../support/panel_desktop.sh
. "$here/../support/panel_desktop.sh"
image_on_clipboard() { xclip -o -selection clipboard -t image/png 2>/dev/null | cmp -s - "$work/image.png"; }
offered() { xclip -o -selection clipboard -t TARGETS 2>&1 | tr '\n' ' ' || true; }

# The keeper ends when its input closes, with this script.
mkfifo "$work/manager.in"
exec 5<>"$work/manager.in"
"$manager" <"$work/manager.in" >"$work/manager.log" 2>&1 &
pids+=($!)
wait_for '[ "$("$owner" CLIPBOARD_MANAGER)" != none ]' || fail "$manager did not become the clipboard manager"

# A small image with one pixel of another colour, copied by another application.
convert -size 7x5 xc:red -fill blue -draw "point 3,2" "png:$work/image.png"
xclip -quiet -selection clipboard -t image/png -i "$work/image.png" >/dev/null 2>&1 &
pids+=($!)
wait_for image_on_clipboard || fail "xclip did not take the clipboard"

start_panel_desktop "$service" "$watch"
start_lexorin "$lexorin"

# 1. A selection in an editor off the accessibility bus: read through the copy keystroke.
printf 'copy these words' >"$work/note.txt"
NO_AT_BRIDGE=1 GTK_A11Y=none mousepad --disable-server "$work/note.txt" >/dev/null 2>&1 &
editor=$!
pids+=($editor)
window=$(window_soon --onlyvisible --pid "$editor" --name "(^|/)note\.txt - ") || fail "no mousepad window"
xdotool windowactivate --sync "$window"
xdotool key ctrl+a
sleep 0.3
open_panel "a selection in mousepad"
"$reader" "$app" Lexorin find "copy these words" || fail "the panel does not show the selection"
close_panel "a selection in mousepad"
image_on_clipboard || fail "the image is not on the clipboard after the capture: $(offered)"
echo "ok   the image is on the clipboard after a capture through the copy keystroke"

# 2. Quit: the image outlives lexorin.
wait_for 'name=$(tray_name)' || fail "no tray item on the bus"
tray_click "$name" Quit || fail "no Quit in the tray menu"
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "Quit ended lexorin with status $status"
wait_for image_on_clipboard 5 || fail "the clipboard lost the image when lexorin quit: $(offered)"
echo "ok   the image is still on the clipboard after Quit"
echo "clipboard at exit ($(basename "$manager")): ok"
