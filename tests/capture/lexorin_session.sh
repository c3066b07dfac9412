# The common part of the capture suite's scripts on the shipped lexorin, sourced right after
# tests/support/scratch.sh:
#   fail <message>      prints FAIL and lexorin's standard error, and ends the script
#   start_lexorin <lexorin> <map-watch> <devservice>
#                       the development service, a watch of lexorin's windows, and lexorin
#                       itself, ready once its start-up has drawn the panel; its pid in `app`
#   open_panel <what>   presses the shortcut over the active window and waits for the panel
#   close_panel <what>  presses Escape and waits for the panel to go
fail() {
  echo "FAIL $*"
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}
maps() { grep -c "^map .* 0 " "$work/events" || true; }
unmaps() { grep -c "^unmap " "$work/events" || true; }

start_lexorin() {
  start_service "$3" light
  # The watch ends when its input closes: with the script.
  mkfifo "$work/watch.in"
  exec {watch_input}<>"$work/watch.in"
  "$2" Lexorin <"$work/watch.in" >"$work/events" &
  pids+=($!)
  wait_for 'grep -q "^ready" "$work/events"' || fail "map-watch did not start"
  "$1" 2>"$work/err" &
  app=$!
  pids+=($app)
  wait_for 'grep -q "^unmap " "$work/events"' || fail "lexorin did not start"
}

open_panel() {
  local before
  before=$(maps)
  xdotool key ctrl+shift+e
  wait_for '[ "$(maps)" -gt "$before" ]' || fail "the shortcut did not open the panel ($1)"
}

close_panel() {
  local closed
  closed=$(unmaps)
  xdotool key Escape
  wait_for '[ "$(unmaps)" -gt "$closed" ]' || fail "Escape did not close the panel ($1)"
}
