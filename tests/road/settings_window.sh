#!/usr/bin/env bash
# The shipped lexorin's settings window on a private desktop (run under
# tests/support/with-desktop), driven as a user would: the page's buttons over
# the accessibility bus, keys through XTest.
#   1. the theme chosen in the settings window reaches both windows;
#   2. a recorded shortcut that another X client holds is refused with the revert
#      message, and the old one keeps opening the panel;
#   3. a recorded Ctrl+Alt+K opens the panel with the selection at once, and the
#      old Ctrl+Shift+E does nothing;
#   4. after a restart the stored Ctrl+Alt+K is the shortcut in force.
# On the way it checks that the window shows the version the build was made with.
#   settings_window.sh <lexorin> <road-editor> <hold-shortcut> <page-reader> <find-window> <version>
set -euo pipefail
lexorin=$1
editor=$2
hold=$3
reader=$4
find_window=$5
version=$6
settings="$XDG_DATA_HOME/app.lexorin.main/settings.json"
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
app=""
fail() {
  echo "FAIL: $*" >&2
  echo "--- lexorin's standard error:" >&2
  cat "$work/lexorin.err" >&2 2>/dev/null || true
  [ -f "$settings" ] && { echo "--- settings.json:" >&2; cat "$settings" >&2; }
  if [ -n "${LEXORIN_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$LEXORIN_SCREENSHOT_DIR"
    import -screen -window root "$LEXORIN_SCREENSHOT_DIR/settings-window-failure.png" 2>/dev/null || true
  fi
  exit 1
}
# shellcheck source=../support/tray_menu.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/tray_menu.sh"

# The page of one of lexorin's windows, by its title ("Lexorin Settings", or "Lexorin" for the panel).
page() { timeout 60 "$reader" "$app" "$@"; }
step() { echo "settings window: $*"; }
panel_visible() { find_windows --onlyvisible --name '^Lexorin$' >/dev/null; }
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
activate() {
  local window
  for _ in $(seq 1 20); do
    window=$(find_windows --name "^$1\$" | head -n 1) && timeout 10 xdotool windowactivate "$window" >/dev/null 2>&1 || true
    wait_for "active_is '$1'" && { sleep 0.3; return 0; }
  done
  fail "could not bring '$1' to the front"
}
# A pixel of a window, as "r g b", at a point inside it.
pixel() {
  local id
  id=$(find_windows --onlyvisible --name "^$1\$" | head -n 1)
  timeout 20 import -window "$id" "$work/shot.png" 2>/dev/null
  convert "$work/shot.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}
is_dark() { local r g b; read -r r g b <<<"$(pixel "$@")"; [ $((r + g + b)) -lt 120 ]; }
is_light() { local r g b; read -r r g b <<<"$(pixel "$@")"; [ $((r + g + b)) -gt 600 ]; }
stored_shortcut() { grep -o '"global_shortcut": *"[^"]*"' "$settings" 2>/dev/null | sed 's/.*: *"\(.*\)"/\1/'; }
# 0 when a client other than this test holds the combination.
held_elsewhere() { timeout 10 "$hold" --expect-refused "$1" >/dev/null 2>&1; }

# The setup step builds the tray after it registered the stored shortcut. Probing the grab
# before that could take the combination from under the application.
start_app() {
  "$lexorin" 2>>"$work/lexorin.err" &
  app=$!
  pids+=("$app")
  wait_for 'menu_name=$(tray_name)' 120 || fail "no tray item on the bus"
}

open_settings_from_tray() {
  tray_click "$menu_name" 'Settings\.\.\.' || fail "no Settings... item"
  window_soon --onlyvisible --name "^Lexorin Settings$" >/dev/null || fail "Settings... showed no settings window"
  page "Lexorin Settings" find "Record New" || fail "the settings page did not come up"
}

# Records a combination in the settings page: Record New, the keys, then the page offers Save.
record() {
  page "Lexorin Settings" press "Record New" || fail "no Record New"
  activate "Lexorin Settings"
  xdotool key --clearmodifiers "$1"
  page "Lexorin Settings" find "Save" || fail "$1 was not recorded"
}

# The shortcut opens the panel with the editor's selection; clicking the editor hides it again.
select_brave() {
  echo "6 11 1 Hello brave world" >&"$editor_input"
  activate "Road Editor"
}
expect_panel_from() {
  select_brave
  xdotool key "$1"
  wait_for panel_visible || fail "$1 did not open the panel"
  wait_for 'active_is Lexorin' || fail "$1 opened the panel without the focus"
  page "Lexorin" find "brave" || fail "the panel opened without the selection"
}
# A click into the editor takes the focus away from the panel, which hides it; a focus
# loss in the first 300 ms after an opening is ignored on purpose, so the click waits.
hide_panel() {
  sleep 0.5
  xdotool mousemove 100 100 click 1
  wait_for '! panel_visible' || fail "the panel did not go away"
}

# The editor holds "brave" selected again before each press; it quits when its input closes.
mkfifo "$work/editor.in"
"$editor" "$work/editor.txt" "Hello brave world" 6 11 <"$work/editor.in" >/dev/null 2>&1 &
pids+=($!)
exec {editor_input}<>"$work/editor.in"  # read-write: never blocks, whatever the editor does
window_soon --onlyvisible --name "^Road Editor$" >/dev/null || fail "no road editor"

step "start"
start_app
held_elsewhere "Ctrl+Shift+E" || fail "lexorin does not hold Ctrl+Shift+E"
open_settings_from_tray
page "Lexorin Settings" find "version $version" || fail "the settings window does not show version $version"

step "theme"
# 1. Dark from the settings window: the window follows at once, and so does the panel when it opens.
wait_for 'is_light "Lexorin Settings" 80 300' || fail "the settings window does not start light: $(pixel "Lexorin Settings" 80 300)"
page "Lexorin Settings" press "Dark" || fail "no Dark card"
wait_for 'is_dark "Lexorin Settings" 80 300' || fail "the settings window did not turn dark: $(pixel "Lexorin Settings" 80 300)"
wait_for 'grep -q "\"appearance\": *\"dark\"" "$settings"' || fail "the appearance was not saved"

step "a refused shortcut"
# 2. Ctrl+Alt+J is recorded while it is free, then another client grabs it: Save is refused.
record ctrl+alt+j
mkfifo "$work/hold.in"
"$hold" "Control+Alt+J" <"$work/hold.in" >"$work/hold.out" &
pids+=($!)
exec {hold_input}<>"$work/hold.in"
wait_for 'grep -q held "$work/hold.out"' || fail "hold-shortcut did not take Ctrl+Alt+J"
page "Lexorin Settings" press "Save" || fail "no Save"
page "Lexorin Settings" find "Failed to register 'CommandOrControl+Alt+KeyJ': " || fail "no revert message"
page "Lexorin Settings" find ". Reverted to 'CommandOrControl+Shift+E'." || fail "the message does not name the old shortcut"
page "Lexorin Settings" find "Cancel" || fail "Cancel went away after the refusal"
[ "$(stored_shortcut)" = "CommandOrControl+Shift+E" ] || fail "the refused shortcut was stored: $(stored_shortcut)"
expect_panel_from ctrl+shift+e
# The panel came up in the theme chosen while it was hidden (its centre is the page's surface).
wait_for 'is_dark "Lexorin" 300 150' || fail "the panel is not dark: $(pixel "Lexorin" 300 150)"
hide_panel
page "Lexorin Settings" press "Cancel" || fail "no Cancel"

step "a new shortcut"
# 3. Ctrl+Alt+K: stored, grabbed at once, and the old combination is let go.
record ctrl+alt+k
page "Lexorin Settings" press "Save" || fail "no Save"
wait_for '[ "$(stored_shortcut)" = "CommandOrControl+Alt+KeyK" ]' || fail "Ctrl+Alt+K was not stored: $(stored_shortcut)"
page "Lexorin Settings" absent "Failed to register" || fail "an error is shown after a good save"
held_elsewhere "Ctrl+Alt+K" || fail "lexorin does not hold Ctrl+Alt+K"
held_elsewhere "Ctrl+Shift+E" && fail "lexorin still holds Ctrl+Shift+E"
expect_panel_from ctrl+alt+k
hide_panel
select_brave
xdotool key ctrl+shift+e
sleep 1.5
panel_visible && fail "the old Ctrl+Shift+E still opens the panel"

# The Super key is recorded as a part of its own (the web view does not report it as Meta).
record ctrl+super+k
page "Lexorin Settings" find "SUPER" || fail "Ctrl+Super+K was recorded without Super"
page "Lexorin Settings" press "Cancel" || fail "no Cancel"

step "restart"
# 4. A new run registers the stored shortcut.
kill "$app"
wait "$app" 2>/dev/null || true
start_app
held_elsewhere "Ctrl+Alt+K" || fail "after a restart lexorin does not hold Ctrl+Alt+K"
held_elsewhere "Ctrl+Shift+E" && fail "after a restart lexorin holds Ctrl+Shift+E"
expect_panel_from ctrl+alt+k
is_dark "Lexorin" 300 150 || fail "after a restart the panel is not dark"
step "ok"
