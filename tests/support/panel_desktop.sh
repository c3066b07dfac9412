# The desktop around lexorin's panel, for test scripts that press its shortcut; sourced after
# scratch.sh. Scripts set `app` (lexorin's process id) and `reader` (page-reader) before using page.
#   start_watch_and_editor <map-watch> <road-editor>
#              the watcher of lexorin's windows (its lines in $work/events) and the road editor (its
#              text in $work/editor.report, its input on descriptor 3); both end with the script
#   maps, unmaps        how many times the panel was shown on screen, and hidden
#   page <title> <verb> <text>      page-reader on one of lexorin's windows
#   active_is <title>, activate <title>
#   select_all_of <text>            the editor holding the text, all of it selected, in front
#   close_panel                     Escape, and the panel hidden
#   fail <message>      the message, failure_context's lines when the script defines it, the window
#                       events and lexorin's standard error ($work/err); exits 1
fail() {
  echo "FAIL $*"
  if declare -F failure_context >/dev/null; then failure_context; fi
  echo "--- window events"; cat "$work/events"
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}

start_watch_and_editor() {
  mkfifo "$work/watch.in" "$work/editor.in"
  exec 3<>"$work/editor.in" 4<>"$work/watch.in"
  "$1" Lexorin <"$work/watch.in" >"$work/events" &
  pids+=($!)
  wait_for 'grep -q "^ready" "$work/events"' || fail "map-watch did not start"
  "$2" "$work/editor.report" "" <"$work/editor.in" >/dev/null 2>&1 &
  pids+=($!)
  wait_for '[ -n "$(xdotool search --name "^Road Editor$" 2>/dev/null)" ]' || fail "no editor window"
}

maps() { grep -c "^map .* 0 " "$work/events" || true; }
unmaps() { grep -c "^unmap " "$work/events" || true; }
page() { timeout 60 "$reader" "$app" "$@"; }
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
activate() {
  xdotool search --name "^$1\$" windowactivate --sync >/dev/null 2>&1 || true
  wait_for "active_is '$1'" || fail "could not bring '$1' to the front"
}

select_all_of() {
  local held=$1
  printf '0 %d 1 %s\n' "${#held}" "$held" >&3
  wait_for '[ "$(cat "$work/editor.report" 2>/dev/null)" = "$held" ]' || fail "the editor does not hold '$held'"
  activate "Road Editor"
}

close_panel() {
  local closed
  closed=$(unmaps)
  xdotool key Escape
  wait_for '[ "$(unmaps)" -gt "$closed" ]' || fail "Escape did not close the panel"
}
