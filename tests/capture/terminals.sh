#!/usr/bin/env bash
# The shipped lexorin over terminal emulators that are not on the accessibility bus (mlterm,
# xterm, rxvt-unicode), each running a program that counts the interrupts it receives:
#   1. with nothing selected, the shortcut opens the panel and the program gets no interrupt;
#   2. with a word selected in the terminal, the panel opens with that word, and again no
#      interrupt reaches the program;
#   3. what the user had on the clipboard stays there, with the application that put it there
#      (mlterm itself copies a selection to the clipboard: the user's copy comes after it).
# Runs inside tests/support/with-desktop.
#   terminals.sh <lexorin> <map-watch> <page-reader> <devservice> <find-window>
set -euo pipefail
lexorin=$1 watch=$2 reader=$3 service=$4 find_window=$5
wait_seconds=60
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/scratch.sh
. "$here/../support/scratch.sh"
# shellcheck source=../support/panel_desktop.sh
. "$here/../support/panel_desktop.sh"

# The user's clipboard, held by another application (it ends when it loses it).
user_clipboard="the user's own clipboard"
own_clipboard() {
  xclip -quiet -selection clipboard <<<"$user_clipboard" >/dev/null 2>&1 &
  clip_owner=$!
  pids+=($clip_owner)
  wait_for '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$user_clipboard" ]' ||
    fail "xclip did not take the clipboard"
}
clipboard_kept() {
  kill -0 "$clip_owner" 2>/dev/null || fail "$1: the clipboard was taken from its owner"
  [ "$(xclip -o -selection clipboard)" = "$user_clipboard" ] || fail "$1: the clipboard changed"
}

start_panel_desktop "$service" "$watch"
start_lexorin "$lexorin"

word="Selectable_terminal_text"
for terminal in mlterm xterm urxvt; do
  interrupts="$work/interrupts.$terminal"
  : >"$interrupts"
  "$terminal" -e bash -c "trap 'echo INT >>$interrupts' INT; printf '%s\n' $word; while :; do sleep 0.2; done" \
    >/dev/null 2>&1 &
  term_pid=$!
  pids+=($term_pid)
  window=$(window_soon --pid "$term_pid") || fail "no $terminal window"
  xdotool windowactivate --sync "$window"
  sleep 0.5

  # 1. Nothing selected.
  own_clipboard
  xdotool windowactivate --sync "$window"
  open_panel "$terminal, nothing selected"
  sleep 0.5
  [ ! -s "$interrupts" ] || fail "$terminal: the program got $(wc -l <"$interrupts") interrupt(s), nothing selected"
  close_panel "$terminal"
  clipboard_kept "$terminal, nothing selected"
  echo "ok   $terminal, nothing selected: the panel opened, no interrupt, the clipboard kept"

  # 2. The word selected by a double click (past the scroll bar, on the first line).
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" 60 10 click --repeat 2 --delay 80 1
  wait_for '[ "$(xclip -o -selection primary 2>/dev/null)" = "$word" ]' 10 ||
    fail "$terminal: the double click did not select the word: $(xclip -o -selection primary 2>&1)"
  own_clipboard
  xdotool windowactivate --sync "$window"
  open_panel "$terminal, a word selected"
  "$reader" "$app" Lexorin find "$word" || fail "$terminal: the panel does not show the selected word"
  sleep 0.5
  [ ! -s "$interrupts" ] || fail "$terminal: the program got $(wc -l <"$interrupts") interrupt(s), a word selected"
  close_panel "$terminal"
  clipboard_kept "$terminal, a word selected"
  echo "ok   $terminal, a word selected: the panel shows it, no interrupt, the clipboard kept"
  kill "$term_pid"
done
kill -0 "$app" || fail "lexorin ended"
echo "terminals: ok"
