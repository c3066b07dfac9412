#!/usr/bin/env bash
# From the shortcut's press to the panel on screen, per source of the selection, for one or more
# lexorin executables side by side (a reference and a candidate), on one private desktop:
#   tests/support/with-desktop bench/capture/shortcut_timing.sh <build dir> [presses] <lexorin>...
# Sources: a GTK window off the accessibility bus with nothing selected, with a selection, and
# with a selection it copies only 300 ms after it was asked (a slow application); mousepad (on
# the bus) with nothing selected and with a selection; mlterm with nothing selected and with a
# word selected. Prints, per source and executable, the median and every press in ms.
# Not part of the tests: the figures depend on the machine and its load.
set -uo pipefail
build=$1 presses=$2
shift 2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
wait_for() { for _ in $(seq 1 $((${2:-30} * 20))); do eval "$1" && return 0; sleep 0.05; done; return 1; }
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{v[NR]=$1} END {print (NR ? v[int((NR + 1) / 2)] : "-")}'; }

"$build/tools/devservice/devservice" >"$work/service" 2>&1 &
pids+=($!)
wait_for 'grep -q "listening on" "$work/service"' || { echo "no service"; exit 1; }
mkdir -p "$XDG_DATA_HOME/app.lexorin.main"
printf '{"settings":{"api_host":"http://127.0.0.1:%s","appearance":"light","global_shortcut":"CommandOrControl+Shift+E"}}' \
  "$(awk '/listening on/ {print $3}' "$work/service")" >"$XDG_DATA_HOME/app.lexorin.main/settings.json"

# Window events with the time they arrived.
mkfifo "$work/watch.in"
exec 4<>"$work/watch.in"
"$build/tests/programs/map-watch/map-watch" Lexorin <"$work/watch.in" \
  > >(while IFS= read -r line; do echo "$(date +%s%N) $line"; done >"$work/events") &
pids+=($!)
wait_for 'grep -q " ready" "$work/events"' || { echo "no map-watch"; exit 1; }
maps() { grep -c " map .* 0 " "$work/events"; }
unmaps() { grep -c " unmap " "$work/events"; }

# The sources, started once.
target=$build/tests/programs/capture_target/lexorin-capture-target
"$target" --class Plain --report "$work/plain" --no-a11y --text "some words here" --select 0 0 &
pids+=($!)
wait_for 'grep -q ready "$work/plain" 2>/dev/null'
plain=$(xdotool getactivewindow)
"$target" --class Slow --report "$work/slow" --no-a11y --text "some words here" --select 0 0 --copy-delay 300 &
pids+=($!)
wait_for 'grep -q ready "$work/slow" 2>/dev/null'
slow=$(xdotool getactivewindow)
printf 'alpha beta gamma' >"$work/m.txt"
mousepad --disable-server "$work/m.txt" >/dev/null 2>&1 &
pid=$!
pids+=($pid)
find_window=$build/tests/programs/find-window/find-window
# The first visible window of process $pid, once it has one.
window_of_pid() {
  wait_for '"$find_window" --onlyvisible --pid "$pid" >/dev/null'
  "$find_window" --onlyvisible --pid "$pid" | head -1
}
editor=$(window_of_pid)
mlterm -e bash -c "echo Selectable_terminal_text; while :; do sleep 1; done" >/dev/null 2>&1 &
pid=$!
pids+=($pid)
terminal=$(window_of_pid)
sleep 2

# name | window | what prepares the selection (run with the window active)
sources=(
  "off the bus, nothing selected|$plain|xdotool key End"
  "off the bus, selected|$plain|xdotool key ctrl+a"
  "off the bus, slow copy, selected|$slow|xdotool key ctrl+a"
  "mousepad, nothing selected|$editor|xdotool key ctrl+End"
  "mousepad, selected|$editor|xdotool key ctrl+a"
  "mlterm, nothing selected|$terminal|xdotool mousemove --window $terminal 200 200 click 1"
  "mlterm, a word selected|$terminal|xdotool mousemove --window $terminal 60 10 click --repeat 2 --delay 80 1"
)

# One press over the active window: ms from the press to the panel's mapping; then Escape.
press() {
  local before t0 t1 closed
  before=$(maps)
  t0=$(date +%s%N)
  xdotool key ctrl+shift+e
  wait_for '[ "$(maps)" -gt "$before" ]' 10 || { echo "-"; return; }
  t1=$(grep " map .* 0 " "$work/events" | tail -1 | cut -d' ' -f1)
  echo $(((t1 - t0) / 1000000))
  closed=$(unmaps)
  sleep 0.3
  xdotool key Escape
  wait_for '[ "$(unmaps)" -gt "$closed" ]' 5
  sleep 0.3
}

declare -A figures
for lexorin in "$@"; do
  # Ready once the start-up's drawing of the panel is over (its window unmapped).
  start_unmaps=$(unmaps)
  "$lexorin" 2>/dev/null &
  app=$!
  wait_for '[ "$(unmaps)" -gt "$start_unmaps" ]' 60 || { echo "$lexorin did not start"; exit 1; }
  sleep 3
  for round in $(seq 1 "$presses"); do
    for source in "${sources[@]}"; do
      IFS='|' read -r name window prepare <<<"$source"
      xdotool windowactivate --sync "$window"
      eval "$prepare"
      sleep 0.4
      figures["$lexorin|$name"]+="$(press) "
    done
  done
  kill "$app"
  wait "$app" 2>/dev/null
done

for source in "${sources[@]}"; do
  IFS='|' read -r name _ _ <<<"$source"
  echo "$name"
  for lexorin in "$@"; do
    values=${figures["$lexorin|$name"]}
    printf '  %-50s median %5s ms   (%s)\n' "$lexorin" "$(median <<<"$values")" "$values"
  done
done
