#!/usr/bin/env bash
# The shipped lexorin's tray menu, reached over its D-Bus menu like a panel
# would (run under tests/support/with-desktop): the items, Settings... (one
# window), Open (the panel), Check for Updates, Help (the web site's help page in
# the default browser), Quit (status 0, settings written), and the icon: a
# symbolic one for hosts that colour it, with light and dark pixmaps beside it.
#   tray.sh <lexorin> <find-window>
set -euo pipefail
lexorin=$1 find_window=$2
# shellcheck source=../support/scratch.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/scratch.sh"
# Conditions are waited for 60 s at the most.
wait_seconds=60
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=../support/tray_menu.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/tray_menu.sh"

# A recording "browser" as the desktop's default for web addresses.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
{
  echo "[Desktop Entry]"
  echo "Type=Application"
  echo "Name=Recording Browser"
  echo "Exec=sh -c 'echo \"\$1\" >>$work/opened' browser %u"
  echo "MimeType=x-scheme-handler/http;x-scheme-handler/https;"
} >"$XDG_DATA_HOME/applications/recording-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/http=recording-browser.desktop\nx-scheme-handler/https=recording-browser.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"

"$lexorin" 2>"$work/err" &
app=$!
pids+=("$app")

item=$tray_item
wait_for 'name=$(tray_name)' || fail "no tray item on the bus"

title=$(bus --dest "$name" --object-path "$item" --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Title)
[[ "$title" == *"'Lexorin'"* ]] || fail "title: $title"

layout=$(bus --dest "$name" --object-path "$item/Menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
labels=$(grep -o "'label': <'[^']*'>\|'type': <'separator'>" <<<"$layout" | sed "s/'label': <'\(.*\)'>/\1/; s/'type': <'separator'>/-/" | paste -sd'|')
[ "$labels" = "Open Lexorin|-|Settings...|Check for Updates|Help|Quit" ] || fail "menu: $labels"
id_of() { grep -o "([0-9]*, {[^}]*'label': <'$1'>" <<<"$layout" | grep -o "^([0-9]*" | tr -d '('; }
click() { bus --dest "$name" --object-path "$item/Menu" --method com.canonical.dbusmenu.Event "$(id_of "$1")" clicked '<int32 0>' 0 >/dev/null; }

# Settings... twice: one settings window.
click "Settings\.\.\."
settings_windows() { find_windows "$@" --name "^Lexorin Settings$" | wc -l; }
wait_for '[ "$(settings_windows --onlyvisible)" = 1 ]' || fail "no settings window"
click "Settings\.\.\."
sleep 1
[ "$(settings_windows)" = 1 ] || fail "more than one settings window"

# Settings... brings a minimised settings window back to the front, focused.
settings_shown() { find_windows --onlyvisible --name "^Lexorin Settings$"; }
first=$(settings_shown)
xdotool windowminimize "$first"
wait_for '[ -z "$(settings_shown)" ]' || fail "the settings window could not be minimised"
click "Settings\.\.\."
wait_for '[ "$(settings_shown)" = "$first" ]' || fail "Settings... did not bring the settings window back"
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ]' || fail "the settings window has no focus"

# Once the user has closed it, Settings... makes a new one.
xdotool key --clearmodifiers alt+F4
wait_for '[ "$(settings_windows)" = 0 ]' || fail "the settings window did not close"
kill -0 "$app" || fail "closing the settings window ended lexorin"
click "Settings\.\.\."
wait_for '[ -n "$(settings_shown)" ]' || fail "no settings window after the first was closed"
[ "$(settings_windows)" = 1 ] || fail "more than one settings window"

# Open: the panel opens (nothing is selected, so with its message).
panel_visible() { find_windows --onlyvisible --name '^Lexorin$' >/dev/null; }
wait_for '! panel_visible' || fail "the panel is visible before Open"
click "Open Lexorin"
wait_for 'panel_visible' || fail "Open did not show the panel"

# The icon: a symbolic icon by name in the folder the item names, and its two pixmaps.
property() { bus --dest "$name" --object-path "$item" --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"; }
icon_name=$(property IconName)
[[ "$icon_name" == *"'lexorin-symbolic'"* ]] || fail "icon name: $icon_name"
folder=$(property IconThemePath | grep -o "'[^']*'" | tr -d "'")
grep -q "<svg" "$folder/lexorin-symbolic.svg" || fail "no symbolic icon in '$folder'"
# On mid grey the light pixmap brightens and the dark one darkens.
on_grey() { convert "$folder/$1" -background "#808080" -flatten -colorspace Gray -format "%[fx:mean]" info:; }
awk -v l="$(on_grey lexorin-light.png)" -v d="$(on_grey lexorin-dark.png)" 'BEGIN { exit !(l > 0.53 && d < 0.47) }' ||
  fail "pixmaps: light $(on_grey lexorin-light.png), dark $(on_grey lexorin-dark.png) on grey"
[ "$(identify -format %wx%h "$folder/lexorin-light.png")" = 44x44 ] || fail "the light pixmap is not 44 by 44"

# Help opens the web site's help page in the default browser, once.
click "Help"
wait_for '[ -s "$work/opened" ]' || fail "Help opened nothing"
sleep 0.5
[ "$(cat "$work/opened")" = "https://lexorin.app/help" ] || fail "Help opened: $(cat "$work/opened")"
click "Check for Updates"
kill -0 "$app" || fail "lexorin ended"

# Quit: status 0, and the store is written at the orderly exit.
click "Quit"
status=0
wait "$app" || status=$?
pids=()  # ended: nothing left to stop
[ "$status" = 0 ] || fail "Quit ended with status $status"
[ -f "$XDG_DATA_HOME/app.lexorin.main/settings.json" ] || fail "settings.json was not written at exit"
echo "tray: ok"
