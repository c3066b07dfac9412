# The application's configuration data (capability, updater public key, icons)
# compiled into the application layer as byte arrays; nothing of it is read from disk.
set(CONFIG_FILES
    capability_json config/capability.json
    updater_pub config/updater.pub
    icon_png_32 config/icons/32x32.png
    icon_rgba_32 config/icons/32x32.rgba)
set(CONFIG_OUT ${CMAKE_BINARY_DIR}/generated/config/config_data.cpp)

set(config_text "// Generated from config/ at configure time; do not edit.\n#include <cstdint>\n#include <span>\n\n")
string(APPEND config_text "namespace lexorin::generated {\n")
set(config_deps)
list(LENGTH CONFIG_FILES n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET CONFIG_FILES ${i} name)
  list(GET CONFIG_FILES ${j} file)
  list(APPEND config_deps ${CMAKE_SOURCE_DIR}/${file})
  file(READ ${CMAKE_SOURCE_DIR}/${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND config_text "namespace {\nconst std::uint8_t k_${name}[] = {${bytes}};\n}\n")
  string(APPEND config_text "std::span<const std::uint8_t> ${name}() { return k_${name}; }\n")
endforeach()
string(APPEND config_text "}  // namespace lexorin::generated\n")
file(CONFIGURE OUTPUT ${CONFIG_OUT} CONTENT "${config_text}" @ONLY)
# Re-run the configuration when a config file changes.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${config_deps})

target_sources(lexorin_app PRIVATE ${CONFIG_OUT})
