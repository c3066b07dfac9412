# The shortcut road on a real X desktop: key grabs, and the application from the
# shortcut to the paste, driven with xdotool against the road editor.
set(ROAD_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WITH_DESKTOP ${CMAKE_CURRENT_LIST_DIR}/../support/with-desktop)

add_executable(road_hotkeys_test ${ROAD_DIR}/hotkeys_test.cpp ${ROAD_DIR}/keyboard_group.cpp)
target_link_libraries(road_hotkeys_test PRIVATE lexorin_shell_gtk PkgConfig::X11 GTest::gtest_main)
add_test(NAME road.hotkeys COMMAND ${WITH_DESKTOP} $<TARGET_FILE:road_hotkeys_test>)

# The drivers run the application's own assembly, or a shell they assemble themselves (the shell's
# and the service's page tests), with the tests on a thread beside it.
add_library(road_session STATIC ${ROAD_DIR}/road_session.cpp)
target_include_directories(road_session PUBLIC ${ROAD_DIR})
target_link_libraries(road_session PUBLIC lexorin_core GTest::gtest)
# The drivers' search for windows (tests/programs/find-window), by its path.
add_dependencies(road_session find-window)
target_compile_definitions(road_session PUBLIC LEXORIN_FIND_WINDOW="$<TARGET_FILE:find-window>")

add_executable(road_driver ${ROAD_DIR}/road_driver.cpp ${LEXORIN_ASSET_SOURCES})
target_link_libraries(road_driver PRIVATE road_session)
add_test(NAME road.shortcut_to_paste COMMAND ${WITH_DESKTOP} $<TARGET_FILE:road_driver> $<TARGET_FILE:road-editor>)

# An action run from the keyboard against the fake service, replacing the selection.
if(NOT TARGET devservice_lib)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/devservice ${CMAKE_BINARY_DIR}/tools/devservice)
endif()
add_executable(road_run_and_replace ${ROAD_DIR}/run_and_replace.cpp ${LEXORIN_ASSET_SOURCES})
target_link_libraries(road_run_and_replace PRIVATE road_session devservice_lib)
add_test(NAME road.run_and_replace
         COMMAND ${WITH_DESKTOP} $<TARGET_FILE:road_run_and_replace> $<TARGET_FILE:road-editor>)

# Sign In clicked in the panel, and every command of the table once, through the real dispatcher,
# against the fake identity provider and a service that refuses calls without its token.
add_executable(road_sign_in_and_commands ${ROAD_DIR}/sign_in_and_commands.cpp ${LEXORIN_ASSET_SOURCES})
target_link_libraries(road_sign_in_and_commands PRIVATE road_session devservice_lib lexorin_test_support)
add_test(NAME road.sign_in_and_commands
         COMMAND ${WITH_DESKTOP} --keyring $<TARGET_FILE:road_sign_in_and_commands> $<TARGET_FILE:road-editor>)

add_test(NAME road.startup_shortcut
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/startup_shortcut.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:hold-shortcut>
                 $<TARGET_FILE:desktop-services> $<TARGET_FILE:page-reader>)

# What a user who would see nothing is told at start: no tray host, a Wayland session.
add_test(NAME road.startup_notices
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/startup_notices.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:desktop-services>
                 $<TARGET_FILE:page-reader>)

# The shortcut held past the auto-repeat: one capture, at the press over an application on the
# accessibility bus, once every key is up over one that must be copied from.
add_test(NAME road.capture_on_release
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/capture_on_release.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor>
                 $<TARGET_FILE:map-watch> $<TARGET_FILE:page-reader> $<TARGET_FILE:devservice>
                 $<TARGET_FILE:lexorin-capture-target> $<TARGET_FILE:find-window>)

# Layouts other than us, Cyrillic first among them: the shortcut and the road by physical keys.
add_test(NAME road.keyboard_layouts
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/keyboard_layouts.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor>
                 $<TARGET_FILE:map-watch> $<TARGET_FILE:page-reader> $<TARGET_FILE:devservice>
                 $<TARGET_FILE:keyboard-group> $<TARGET_FILE:find-window>)

# Presses that must open the panel once at most, or read nothing: twice in a row, a focus lost while
# the panel comes up, over the settings window and its recorder.
add_test(NAME road.shortcut_presses
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/shortcut_presses.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor>
                 $<TARGET_FILE:map-watch> $<TARGET_FILE:page-reader> $<TARGET_FILE:devservice>
                 $<TARGET_FILE:hold-shortcut> $<TARGET_FILE:lexorin-capture-target> $<TARGET_FILE:focus-thief>
                 $<TARGET_FILE:find-window>)

# Escape at the focus-in of the first opening after start-up, the end of the warm-up: the panel
# closes, and the next opening shows its own selection.
add_test(NAME road.escape_at_first_opening
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/escape_at_first_opening.sh $<TARGET_FILE:lexorin>
                 $<TARGET_FILE:road-editor> $<TARGET_FILE:map-watch> $<TARGET_FILE:page-reader>
                 $<TARGET_FILE:devservice> $<TARGET_FILE:find-window>)

# Closed with Escape and opened again, round after round: every Escape closes, and the keys typed
# right after reopening all reach the page.
add_test(NAME road.reopen_after_escape
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/reopen_after_escape.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor>
                 $<TARGET_FILE:map-watch> $<TARGET_FILE:page-reader> $<TARGET_FILE:devservice> $<TARGET_FILE:find-window>)

add_test(NAME road.tray COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/tray.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:find-window>)
# Without a StatusNotifierItem host, in an XEmbed tray that tells no colours: a visible icon, a tooltip.
add_test(NAME road.tray_xembed COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/tray_xembed.sh $<TARGET_FILE:lexorin>)

# The settings window from the tray: theme, a refused and a good shortcut, and a restart.
add_test(NAME road.settings_window
         COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/settings_window.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor>
                 $<TARGET_FILE:hold-shortcut> $<TARGET_FILE:page-reader> $<TARGET_FILE:find-window>
                 ${PROJECT_VERSION})
set_tests_properties(road.settings_window PROPERTIES
                     ENVIRONMENT "LEXORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/test-artifacts/settings-window")

add_test(NAME road.single_instance COMMAND ${WITH_DESKTOP} ${ROAD_DIR}/single_instance.sh $<TARGET_FILE:lexorin>)

set_tests_properties(road.hotkeys road.shortcut_to_paste road.run_and_replace road.startup_shortcut road.tray
                     road.startup_notices road.tray_xembed road.capture_on_release road.keyboard_layouts
                     road.shortcut_presses road.reopen_after_escape
                     road.escape_at_first_opening
                     road.single_instance road.sign_in_and_commands road.settings_window
                     PROPERTIES LABELS "road;desktop" TIMEOUT 180)
# The whole road leans on focus changes and first accessibility reads that a machine
# busy with other desktops slows down a lot: it runs alone.
set_tests_properties(road.shortcut_to_paste road.run_and_replace road.sign_in_and_commands road.settings_window
                     PROPERTIES RUN_SERIAL TRUE TIMEOUT 400)
# Sign-in binds the fixed callback port.
set_tests_properties(road.sign_in_and_commands PROPERTIES RESOURCE_LOCK lexorin_callback_port)
# The sanitizer build runs the main road and a sign-in too (./x test), under ASan and UBSan.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
  set_property(TEST road.shortcut_to_paste road.sign_in_and_commands APPEND PROPERTY LABELS sanitized)
endif()
