# The layers of src/, lowest first: one folder, one library. A folder's code may include
# its own folder and the folders named after it, all of them listed before it (so the
# folders form no cycle), and of the system libraries only those named for it.
# A subfolder not listed here belongs to the nearest listed folder above it.
#
#   folder | library | folders it may include | system libraries it may include
#
# CMakeLists.txt builds the libraries from this table, linking each to exactly these;
# tools/layers/check.cmake fails the build on any include this table does not allow.
set(LEXORIN_LAYERS
    "text           | lexorin_text           | | utf8cpp sodium"
    "handles        | lexorin_handles        | | glib x11 curl"
    "runtime        | lexorin_runtime        | | asio json"
    "http           | lexorin_http           | handles runtime | asio json curl"
    "shell          | lexorin_shell          | | json keysyms brotli"
    "shell/gtk      | lexorin_shell_gtk      | text handles runtime http shell | asio json gtk webkit appindicator glib gio x11 keysyms"
    "shell/update   | lexorin_shell_update   | text handles runtime http shell | asio json sodium archive"
    "settings       | lexorin_settings       | runtime shell | json"
    "platform       | lexorin_platform       | | json"
    "platform/linux | lexorin_platform_linux | handles runtime platform shell dravik | glib gio x11 keysyms atspi"
    "platform/fake  | lexorin_platform_fake  | platform | "
    "service        | lexorin_service        | runtime http shell | json"
    "auth           | lexorin_auth           | text handles runtime http shell settings platform lexorin | asio json secret openssl"
    "llm            | lexorin_llm            | text handles runtime http service | asio json"
    "commands       | lexorin_commands       | text runtime http shell shell/update settings platform service auth llm dravik | asio json"
    "capture        | lexorin_capture        | platform commands | "
    "app            | lexorin_app            | text runtime http shell shell/update settings platform service auth llm commands capture config lexorin | asio json")

# Folders outside src/ that the layers may include by a quoted path.
# "lexorin/" is the build's generated headers (the version).
set(LEXORIN_OUTSIDE_FOLDERS dravik config lexorin)

# The system libraries, as the include paths that name them. An include that matches
# none of these (the C and C++ standard libraries, POSIX) is open to every layer.
set(LEXORIN_SYSTEM_keysyms "^X11/(keysym|XF86keysym)\\.h$")  # key names only, no Xlib
set(LEXORIN_SYSTEM_x11 "^(X11|xcb)/")
set(LEXORIN_SYSTEM_asio "^asio(\\.hpp$|/)")
set(LEXORIN_SYSTEM_json "^nlohmann/")
set(LEXORIN_SYSTEM_curl "^curl/")
set(LEXORIN_SYSTEM_gtk "^(gtk|gdk|gdk-pixbuf)/")
set(LEXORIN_SYSTEM_webkit "^(webkit2|JavaScriptCore|jsc)/")
set(LEXORIN_SYSTEM_appindicator "^libayatana-appindicator/")
set(LEXORIN_SYSTEM_gio "^gio/")
set(LEXORIN_SYSTEM_glib "^(glib[-a-z]*\\.h$|glib/|gobject/)")
set(LEXORIN_SYSTEM_atspi "^atspi/")
set(LEXORIN_SYSTEM_secret "^libsecret/")
set(LEXORIN_SYSTEM_sodium "^sodium(\\.h$|/)")
set(LEXORIN_SYSTEM_archive "^archive(_entry)?\\.h$")
set(LEXORIN_SYSTEM_brotli "^brotli/")
set(LEXORIN_SYSTEM_openssl "^openssl/")
set(LEXORIN_SYSTEM_utf8cpp "^utf8(\\.h$|/|cpp/)")
# Looked at in this order: the first match names the library.
set(LEXORIN_SYSTEM_LIBRARIES keysyms x11 asio json curl gtk webkit appindicator gio glib atspi secret sodium
                             archive brotli openssl utf8cpp)

# Splits one row of the table into LAYER_FOLDER, LAYER_LIBRARY, LAYER_DEPS, LAYER_SYSTEM.
macro(lexorin_layer_row row)
  string(REPLACE "|" ";" _fields "${row}|")
  list(GET _fields 0 LAYER_FOLDER)
  list(GET _fields 1 LAYER_LIBRARY)
  list(GET _fields 2 LAYER_DEPS)
  list(GET _fields 3 LAYER_SYSTEM)
  foreach(_field LAYER_FOLDER LAYER_LIBRARY LAYER_DEPS LAYER_SYSTEM)
    string(STRIP "${${_field}}" ${_field})
    string(REGEX REPLACE " +" ";" ${_field} "${${_field}}")
  endforeach()
endmacro()

# The folder of `folders` (paths relative to src/) that holds `dir`, the longest that does,
# or "" when none does: a subfolder not listed belongs to the nearest listed folder above it.
function(lexorin_layer_of dir folders out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" n)
    string(LENGTH "${best}" best_n)
    if((dir STREQUAL folder OR dir MATCHES "^${folder}/") AND n GREATER best_n)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
