# The common start of the desktop test scripts, sourced right after `set -euo pipefail`:
#   work       a scratch folder, removed at exit
#   pids       processes the script started (`pids+=($!)`), ended at exit
#   wait_for   <condition> [seconds]: evaluates the condition every 50 ms until it holds, for at
#              most the given seconds ($wait_seconds, else 30); fails when it never held
#   start_service, start_editor: below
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
# start_service <devservice> <appearance>: the development service on a free port, and the
# settings that point lexorin at it with the default shortcut. Fails when it does not start.
start_service() {
  "$1" >"$work/service" 2>&1 &
  pids+=($!)
  wait_for 'grep -q "listening on" "$work/service"' || { echo "FAIL the development service did not start"; exit 1; }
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
  wait_for '[ -n "$(xdotool search --name "^Road Editor$" 2>/dev/null)" ]' || { echo "FAIL no editor window"; exit 1; }
  editor_window=$(xdotool search --name '^Road Editor$' | head -1)
}
