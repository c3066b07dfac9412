# One static library per layer of cmake/LayerTable.cmake. Each links the layers below it
# that its row names and, PRIVATE, only the system libraries its row names: an include of
# GTK, WebKit, GLib, GIO, AT-SPI or libsecret outside its layer finds no header. The check
# of tools/layers/check.cmake runs before the executable links, so an include that the
# link cannot see (a header-only one, or curl and Xlib, whose headers need no include
# directory) fails the build as well.
include(${CMAKE_CURRENT_LIST_DIR}/LayerTable.cmake)

# What each system library of the table links.
set(LEXORIN_LINK_keysyms "")
set(LEXORIN_LINK_x11 PkgConfig::X11)
set(LEXORIN_LINK_asio "")
set(LEXORIN_LINK_json nlohmann_json::nlohmann_json)
set(LEXORIN_LINK_curl CURL::libcurl)
set(LEXORIN_LINK_gtk PkgConfig::GTK)
set(LEXORIN_LINK_webkit PkgConfig::WEBKIT)
set(LEXORIN_LINK_appindicator PkgConfig::APPINDICATOR)
set(LEXORIN_LINK_gio PkgConfig::GIO)
set(LEXORIN_LINK_glib PkgConfig::GLIB)
set(LEXORIN_LINK_atspi PkgConfig::ATSPI)
set(LEXORIN_LINK_secret PkgConfig::SECRET)
set(LEXORIN_LINK_sodium PkgConfig::SODIUM)
set(LEXORIN_LINK_archive PkgConfig::LIBARCHIVE)
set(LEXORIN_LINK_brotli PkgConfig::BROTLI)
set(LEXORIN_LINK_openssl OpenSSL::Crypto)
set(LEXORIN_LINK_utf8cpp utf8cpp)
# Layers by a quoted path outside src/.
set(LEXORIN_LINK_dravik dravik)
set(LEXORIN_LINK_config "")
set(LEXORIN_LINK_lexorin lexorin_version)

set(LEXORIN_LAYER_FOLDERS)
foreach(row IN LISTS LEXORIN_LAYERS)
  lexorin_layer_row("${row}")
  list(APPEND LEXORIN_LAYER_FOLDERS ${LAYER_FOLDER})
endforeach()

# A layer's sources: its folder's files and those of its subfolders that are no layer.
function(lexorin_layer_sources folder out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  set(files)
  foreach(file IN LISTS found)
    get_filename_component(dir ${file} DIRECTORY)
    lexorin_layer_of("${dir}" "${LEXORIN_LAYER_FOLDERS}" owner)
    if(owner STREQUAL folder)
      list(APPEND files ${CMAKE_SOURCE_DIR}/src/${file})
    endif()
  endforeach()
  if(NOT files)
    # A layer with no sources yet still gets a library, so that others can link it.
    set(files ${CMAKE_BINARY_DIR}/empty_layer.cpp)
    file(WRITE ${files} "")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(LEXORIN_LAYER_LIBRARIES)
foreach(row IN LISTS LEXORIN_LAYERS)
  lexorin_layer_row("${row}")
  lexorin_layer_sources(${LAYER_FOLDER} sources)
  add_library(${LAYER_LIBRARY} STATIC ${sources})
  target_include_directories(${LAYER_LIBRARY} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set("LEXORIN_LIBRARY_${LAYER_FOLDER}" ${LAYER_LIBRARY})
  foreach(dep IN LISTS LAYER_DEPS)
    if(DEFINED "LEXORIN_LIBRARY_${dep}")
      target_link_libraries(${LAYER_LIBRARY} PRIVATE ${LEXORIN_LIBRARY_${dep}})
    elseif(LEXORIN_LINK_${dep})
      target_link_libraries(${LAYER_LIBRARY} PRIVATE ${LEXORIN_LINK_${dep}})
    endif()
  endforeach()
  foreach(lib IN LISTS LAYER_SYSTEM)
    if(LEXORIN_LINK_${lib})
      target_link_libraries(${LAYER_LIBRARY} PRIVATE ${LEXORIN_LINK_${lib}})
    endif()
  endforeach()
  # The fake desktop is for the tests alone: the application never links it.
  if(NOT LAYER_FOLDER STREQUAL "platform/fake")
    list(APPEND LEXORIN_LAYER_LIBRARIES ${LAYER_LIBRARY})
  endif()
endforeach()

# The runtime's own needs reach every file that sees its headers.
target_compile_definitions(lexorin_runtime PUBLIC ASIO_NO_DEPRECATED)
target_link_libraries(lexorin_runtime PUBLIC Threads::Threads nlohmann_json::nlohmann_json)
# The version reaches whatever includes the device facts or the configuration.
target_link_libraries(lexorin_auth PUBLIC lexorin_version)
target_link_libraries(lexorin_app PUBLIC lexorin_version)
# The compiled-in configuration (capability, key, icons) is the application's.
target_include_directories(lexorin_app PRIVATE ${CMAKE_SOURCE_DIR})

# The include check, before anything links the layers.
file(GLOB_RECURSE LEXORIN_LAYER_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.hpp
     ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.inl)
set(LEXORIN_LAYER_GRAPH ${CMAKE_BINARY_DIR}/layers.txt)
add_custom_command(
  OUTPUT ${LEXORIN_LAYER_GRAPH}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DGRAPH=${LEXORIN_LAYER_GRAPH} -P
          ${CMAKE_SOURCE_DIR}/tools/layers/check.cmake
  DEPENDS ${LEXORIN_LAYER_FILES} ${CMAKE_SOURCE_DIR}/tools/layers/check.cmake ${CMAKE_CURRENT_LIST_DIR}/LayerTable.cmake
  COMMENT "Checking the includes between layers"
  VERBATIM)
add_custom_target(lexorin_layers ALL DEPENDS ${LEXORIN_LAYER_GRAPH})
foreach(lib IN LISTS LEXORIN_LAYER_LIBRARIES)
  add_dependencies(${lib} lexorin_layers)
endforeach()
add_dependencies(lexorin_platform_fake lexorin_layers)

# Everything the application links, for the executable and the programs that run its parts;
# highest layer first, so that a static library comes before the ones it needs.
list(REVERSE LEXORIN_LAYER_LIBRARIES)
add_library(lexorin_core INTERFACE)
target_link_libraries(lexorin_core INTERFACE ${LEXORIN_LAYER_LIBRARIES})
