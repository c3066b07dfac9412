# The common start of the desktop test scripts, sourced right after `set -euo pipefail`:
#   work       a scratch folder, removed at exit
#   pids       processes the script started (`pids+=($!)`), ended at exit
#   wait_for   <condition> [seconds]: evaluates the condition every 50 ms until it holds, for at
#              most the given seconds ($wait_seconds, else 30); fails when it never held
#   fail       <message>: prints FAIL and the message, and ends the script; scripts that have more
#              to say on a failure define their own after sourcing this
#   find_windows, window_soon, start_service, start_editor: below
# A script that sets its own EXIT trap replaces this clean-up: call scratch_cleanup from it.
work=$(mktemp -d)
pids=()
scratch_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap scratch_cleanup EXIT
wait_for() {
  for _ in $(seq 1 $((${2:-${wait_seconds:-30}} * 20))); do eval "$1" && return 0; sleep 0.05; done
  return 1
}
fail() {
  echo "FAIL $*"
  exit 1
}
# find_windows <options>: the windows of the desktop that match, one a line; fails when none does.
# The options are those of tests/programs/find-window, which the script names in $find_window. It
# reads the desktop at one instant: windows that other programs make or destroy meanwhile neither end
# it nor hide one that stays. (They do end xdotool search, which then reports nothing found.)
find_windows() { "${find_window:?the script names find-window in \$find_window}" "$@"; }
# window_soon <options>: the first window that matches, once one does (waited for as wait_for waits);
# fails when none comes.
window_soon() {
  local -a options=("$@")
  local found
  wait_for 'found=$(find_windows "${options[@]}")' || return 1
  head -n 1 <<<"$found"
}
# start_service <devservice> <appearance>: the development service on a free port, and the
# settings that point lexorin at it with the default shortcut. Fails when it does not start.
start_service() {
  "$1" >"$work/service" 2>&1 &
  pids+=($!)
  wait_for 'grep -q "listening on" "$work/service"' || fail "the development service did not start"
  mkdir -p "$XDG_DATA_HOME/app.lexorin.main"
  printf '{"settings":{"api_host":"http://127.0.0.1:%s","appearance":"%s","global_shortcut":"CommandOrControl+Shift+E"}}' \
    "$(awk '/listening on/ {print $3}' "$work/service")" "$2" >"$XDG_DATA_HOME/app.lexorin.main/settings.json"
}
# start_editor <road-editor>: the road editor, empty, reading its lines (text, selection) from
# descriptor 3 and ending when that closes with the script; sets editor_window. Fails when no
# window comes.
start_editor() {
  mkfifo "$work/editor.in"
  exec 3<>"$work/editor.in"
  "$1" "$work/editor.report" "" <"$work/editor.in" >/dev/null 2>&1 &
  pids+=($!)
  editor_window=$(window_soon --name '^Road Editor$') || fail "no editor window"
}
