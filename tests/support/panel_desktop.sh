# The desktop around lexorin's panel, for test scripts that press its shortcut; sourced after
# scratch.sh. Scripts set `reader` (page-reader) before using page.
#   start_panel_desktop <devservice> <map-watch> [<road-editor>]
#              the development service (light appearance), the watcher of lexorin's windows (its
#              lines in $work/events, its input on descriptor 4) and, when given, start_editor's road
#              editor; the watcher and the editor end with the script
#   start_watch <map-watch>         the watcher alone
#   start_lexorin <command>...      lexorin, run by the command (its path, or env and its path): its
#                                   process id in `app`, its standard error added to $work/err; ready
#                                   once the start-up's drawing of the panel is over
#   maps, unmaps        how many times the panel was shown on screen, and hidden
#   page <title> <verb> <text>      page-reader on one of lexorin's windows
#   active_is <title>, activate <title>
#   select_all_of <text>            the editor holding the text, all of it selected, in front
#   open_panel [what], close_panel [what]
#                       the shortcut and the panel shown; Escape and the panel hidden
#   fail <message>      the message, failure_context's lines when the script defines it, the window
#                       events and lexorin's standard error ($work/err); exits 1
fail() {
  echo "FAIL $*"
  if declare -F failure_context >/dev/null; then failure_context; fi
  echo "--- window events"; cat "$work/events" 2>/dev/null || true
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}

start_watch() {
  mkfifo "$work/watch.in"
  exec 4<>"$work/watch.in"
  "$1" Lexorin <"$work/watch.in" >"$work/events" &
  pids+=($!)
  wait_for 'grep -q "^ready" "$work/events"' || fail "map-watch did not start"
}

start_panel_desktop() {
  start_service "$1" light
  start_watch "$2"
  [ -z "${3:-}" ] || start_editor "$3"
}

start_lexorin() {
  local started
  started=$(unmaps)
  "$@" 2>>"$work/err" &
  app=$!
  pids+=($app)
  wait_for '[ "$(unmaps)" -gt "$started" ]' || fail "lexorin did not start"
}

maps() { grep -c "^map .* 0 " "$work/events" || true; }
unmaps() { grep -c "^unmap " "$work/events" || true; }
page() { timeout 60 "$reader" "$app" "$@"; }
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
activate() {
  local window
  window=$(find_windows --name "^$1\$" | head -n 1) && xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  wait_for "active_is '$1'" || fail "could not bring '$1' to the front"
}

select_all_of() {
  local held=$1
  printf '0 %d 1 %s\n' "${#held}" "$held" >&3
  wait_for '[ "$(cat "$work/editor.report" 2>/dev/null)" = "$held" ]' || fail "the editor does not hold '$held'"
  activate "Road Editor"
}

open_panel() {
  local opened
  opened=$(maps)
  xdotool key ctrl+shift+e
  wait_for '[ "$(maps)" -gt "$opened" ]' || fail "the shortcut did not open the panel${1:+ ($1)}"
}

close_panel() {
  local closed
  closed=$(unmaps)
  xdotool key Escape
  wait_for '[ "$(unmaps)" -gt "$closed" ]' || fail "Escape did not close the panel${1:+ ($1)}"
}
