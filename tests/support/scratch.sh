# The common start of the desktop test scripts, sourced right after `set -euo pipefail`:
#   work       a scratch folder, removed at exit
#   pids       processes the script started (`pids+=($!)`), ended at exit
#   wait_for   <condition> [seconds]: evaluates the condition every 50 ms until it holds, for at
#              most the given seconds ($wait_seconds, else 30); fails when it never held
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
