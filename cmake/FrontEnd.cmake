# The front end is built with Vite from ui/ and compiled into the executable.
find_program(NPM npm REQUIRED)

file(GLOB_RECURSE UI_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/ui/src/*  ${CMAKE_SOURCE_DIR}/ui/public/*)
set(UI_CONFIG ${CMAKE_SOURCE_DIR}/ui/index.html ${CMAKE_SOURCE_DIR}/ui/package.json
    ${CMAKE_SOURCE_DIR}/ui/vite.config.ts ${CMAKE_SOURCE_DIR}/ui/tsconfig.json
    ${CMAKE_SOURCE_DIR}/ui/build-tools/subset-fonts.mjs)
set(UI_STAMP ${CMAKE_BINARY_DIR}/ui-build.stamp)

add_custom_command(
  OUTPUT ${UI_STAMP}
  COMMAND ${NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${UI_STAMP}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
  DEPENDS ${UI_SOURCES} ${UI_CONFIG}
  COMMENT "Building the front end"
  VERBATIM)

add_executable(embed_assets tools/embed_assets/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)

set(ASSET_DIR ${CMAKE_BINARY_DIR}/generated/assets)
add_custom_command(
  OUTPUT ${ASSET_DIR}/assets.S ${ASSET_DIR}/assets.cpp
  COMMAND embed_assets ${CMAKE_SOURCE_DIR}/ui/dist ${ASSET_DIR}
  DEPENDS embed_assets ${UI_STAMP}
  COMMENT "Embedding the front end"
  VERBATIM)
enable_language(ASM)
set_source_files_properties(${ASSET_DIR}/assets.S PROPERTIES LANGUAGE ASM)
# One object library, so that the application and the test programs that load
# the real pages share the embedded table.
add_library(lexorin_assets OBJECT ${ASSET_DIR}/assets.S ${ASSET_DIR}/assets.cpp)
target_link_libraries(lexorin_assets PRIVATE lexorin_runtime)
set(LEXORIN_ASSET_SOURCES $<TARGET_OBJECTS:lexorin_assets>)

include(${CMAKE_CURRENT_LIST_DIR}/Config.cmake)
