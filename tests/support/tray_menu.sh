# Reaching the running lexorin's tray menu over D-Bus, as a panel would.
# Sourced by test scripts; `app` holds the process id of the lexorin to reach.
bus() { gdbus call --session --timeout 2 "$@"; }
tray_item=/org/ayatana/NotificationItem/app_lexorin_main

# The application's connection on the session bus: the one that serves the tray item.
tray_name() {
  local n pid
  for n in $(bus --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
               --method org.freedesktop.DBus.ListNames | grep -o "':1\.[0-9]*'" | tr -d "'"); do
    pid=$(bus --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$n" 2>/dev/null | grep -o "[0-9][0-9]*" | tail -1)
    [ "$pid" = "$app" ] || continue
    if bus --dest "$n" --object-path "$tray_item" --method org.freedesktop.DBus.Properties.Get \
         org.kde.StatusNotifierItem Title >/dev/null 2>&1; then echo "$n"; return 0; fi
  done
  return 1
}

# tray_click <bus name> <label regex>
tray_click() {
  local layout id
  layout=$(bus --dest "$1" --object-path "$tray_item/Menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
  id=$(grep -o "([0-9]*, {[^}]*'label': <'$2'>" <<<"$layout" | grep -o "^([0-9]*" | tr -d '(')
  [ -n "$id" ] || return 1
  bus --dest "$1" --object-path "$tray_item/Menu" --method com.canonical.dbusmenu.Event "$id" clicked '<int32 0>' 0 >/dev/null
}
