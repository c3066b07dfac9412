# The layer check against small trees of one file each: an include the table allows
# passes, each kind of wrong-way include fails and names the file and the two layers.
#   cmake -DSOURCE_DIR=<checkout> -DWORK=<scratch folder> -P check_test.cmake
cmake_minimum_required(VERSION 3.25)

# file | its includes (","-separated) | "" when allowed, else a part of the message
set(cases
    "commands/a.cpp|\"app/dispatcher.hpp\"|'commands' may not include 'app'"
    "shell/a.cpp|\"shell/gtk/core.hpp\"|'shell' may not include 'shell/gtk'"
    "commands/a.cpp|\"shell/app.hpp\",\"shell/gtk/core.hpp\"|'commands' may not include 'shell/gtk'"
    "shell/a.hpp|\"runtime/runtime.hpp\"|'shell' may not include 'runtime'"
    "shell/a.cpp|\"shell/update/feed.hpp\"|'shell' may not include 'shell/update'"
    "shell/update/a.cpp|\"shell/app.hpp\",\"http/client.hpp\",<sodium.h>,<archive.h>|"
    "shell/update/a.cpp|<gtk/gtk.h>|'shell/update' may not use gtk"
    "platform/a.cpp|\"platform/linux/x11_display.hpp\"|'platform' may not include 'platform/linux'"
    "settings/a.cpp|\"commands/states.hpp\"|'settings' may not include 'commands'"
    "auth/a.cpp|<gio/gio.h>|'auth' may not use gio"
    "commands/a.cpp|<glib.h>|'commands' may not use glib"
    "llm/a.cpp|<curl/curl.h>|'llm' may not use curl"
    "shell/a.cpp|<X11/Xlib.h>|'shell' may not use x11"
    "app/a.cpp|<gtk/gtk.h>|'app' may not use gtk"
    "commands/a.cpp|<libsecret/secret.h>|'commands' may not use secret"
    "newfolder/a.cpp|<vector>|its folder is in no layer"
    "shell/a.cpp|<X11/keysym.h>,\"shell/json_nesting.hpp\",<brotli/decode.h>|"
    "shell/gtk/webview/a.hpp|\"shell/gtk/core.hpp\",<webkit2/webkit2.h>,\"shell/app.hpp\"|"
    "app/a.cpp|<openssl/evp.h>|'app' may not use openssl"
    "app/a.cpp|\"config/app_config.hpp\",\"platform/url_opener.hpp\",\"lexorin/version.hpp\",<vector>|"
    "text/a.cpp|\"runtime/runtime.hpp\"|'text' may not include 'runtime'"
    "http/a.cpp|\"handles/curl.hpp\",\"text/utf8.hpp\"|'http' may not include 'text'"
    "commands/a.cpp|\"dravik/dravik.hpp\",\"service/json_body.hpp\",\"a.hpp\"|"
    "a.cpp|\"app/run.hpp\"|")

set(failures)
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(LENGTH fields count)
  math(EXPR last "${count} - 1")
  list(GET fields ${last} expected)
  list(GET fields 1 includes)
  string(REPLACE "," ";" includes "${includes}")
  set(text "")
  foreach(include IN LISTS includes)
    string(APPEND text "#include ${include}\n")
  endforeach()

  math(EXPR n "${n} + 1")
  set(tree ${WORK}/case${n})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/src/${file} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DTREE=${tree} -P
                          ${SOURCE_DIR}/tools/layers/check.cmake
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failures "${file} with ${text}refused:\n${output}")
    endif()
  else()
    string(FIND "${output}" "src/${file}" names_file)
    string(FIND "${output}" "${expected}" names_layers)
    if(result EQUAL 0 OR names_file EQUAL -1 OR names_layers EQUAL -1)
      list(APPEND failures "${file} with ${text}expected \"${expected}\", got (${result}):\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n---\n" message)
  message(FATAL_ERROR "${message}")
endif()
message(STATUS "${n} cases")
