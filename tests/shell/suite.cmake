# The shell in real windows: the real configuration and embedded pages on a
# private X desktop, driven from the page through the road session. Discovery and
# every test run on a desktop of their own.
add_executable(shell_page_tests ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp ${LEXORIN_ASSET_SOURCES})
# The fake service's HTTP server stands in for the front end's development server.
target_link_libraries(shell_page_tests PRIVATE road_session devservice_lib)
set_target_properties(shell_page_tests PROPERTIES CROSSCOMPILING_EMULATOR
                      "${CMAKE_SOURCE_DIR}/tests/support/with-desktop")
# A logging call that the capability refused must leave no trace.
gtest_discover_tests(shell_page_tests TEST_PREFIX "shell." DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "PROBE-LOG-MARKER")
label_discovered_tests(shell_page_tests shell desktop)

# The shipped executable itself, as a user starts it.
add_test(NAME shell.lexorin_starts
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/lexorin_starts.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:find-window>)
set_tests_properties(shell.lexorin_starts PROPERTIES LABELS "shell;desktop" TIMEOUT 60 FAIL_REGULAR_EXPRESSION "FAIL ")

# The shipped executable where it cannot run at all: no display to open.
add_test(NAME shell.lexorin_cannot_run COMMAND ${CMAKE_CURRENT_LIST_DIR}/lexorin_cannot_run.sh $<TARGET_FILE:lexorin>)
set_tests_properties(shell.lexorin_cannot_run PROPERTIES LABELS shell TIMEOUT 90 FAIL_REGULAR_EXPRESSION "FAIL ")

# The shipped executable's panel without a compositing manager: cut to its card, no black box.
add_test(NAME shell.panel_card
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_card.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:find-window>)
set_tests_properties(shell.panel_card PROPERTIES LABELS "shell;desktop" TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL ")

# The shipped executable's panel takes the pointer on its card and corner handles only, with and
# without a compositing manager: presses just outside the card's corners resize it, a click in its
# clear margin reaches the window behind.
add_test(NAME shell.panel_margin
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_margin.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:click-catcher> $<TARGET_FILE:map-watch>
                 $<TARGET_FILE:find-window>)
set_tests_properties(shell.panel_margin PROPERTIES LABELS "shell;desktop" TIMEOUT 180 FAIL_REGULAR_EXPRESSION "FAIL "
                     ENVIRONMENT "LEXORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/test-artifacts/panel-margin")

# The shipped executable's panel moved and sized with real pointer motion, fast.
if(NOT TARGET devservice)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/devservice ${CMAKE_BINARY_DIR}/tools/devservice)
endif()
add_test(NAME shell.panel_gestures
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_gestures.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:devservice> $<TARGET_FILE:page-reader> $<TARGET_FILE:find-window>)
set_tests_properties(shell.panel_gestures PROPERTIES LABELS "shell;desktop" TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL ")

# The settings file at start and at every kind of exit, on the shipped executable.
add_test(NAME shell.store_at_exit
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/store_at_exit.sh
                 $<TARGET_FILE:lexorin>)
set_tests_properties(shell.store_at_exit PROPERTIES LABELS "shell;desktop" TIMEOUT 240 FAIL_REGULAR_EXPRESSION "FAIL")

# The shipped executable at rest: its thread count, no GL driver where GL is software-only, and no
# compiled scripts in its web process.
add_test(NAME shell.lexorin_light
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/lexorin_light.sh
                 $<TARGET_FILE:lexorin>)
set_tests_properties(shell.lexorin_light PROPERTIES LABELS "shell;desktop" TIMEOUT 60 FAIL_REGULAR_EXPRESSION "FAIL ")

# Each opening of the shipped executable's panel shows its own text from the first frame on screen,
# never the opening before's: without a compositor, with xcompmgr, and for a selection of 1 MB.
add_test(NAME shell.panel_first_frame
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_first_frame.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor> $<TARGET_FILE:page-reader>
                 $<TARGET_FILE:devservice> $<TARGET_FILE:screen-frames> $<TARGET_FILE:find-window>)
set_tests_properties(shell.panel_first_frame PROPERTIES LABELS "shell;desktop" TIMEOUT 180 FAIL_REGULAR_EXPRESSION "FAIL ")

# The shipped executable draws its panel once at start-up: off screen, unmanaged, without the focus,
# and the first opening still shows the selection.
add_test(NAME shell.panel_warm_up
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_warm_up.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor> $<TARGET_FILE:map-watch>
                 $<TARGET_FILE:page-reader> $<TARGET_FILE:devservice> $<TARGET_FILE:find-window>)
set_tests_properties(shell.panel_warm_up PROPERTIES LABELS "shell;desktop" TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL "
                     ENVIRONMENT "LEXORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/test-artifacts/panel-warm-up")

# The open panel at rest, on the shipped executable: its web process sleeps, its caret is drawn and
# holds steady.
add_test(NAME shell.panel_at_rest
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_at_rest.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor> $<TARGET_FILE:map-watch>
                 $<TARGET_FILE:page-reader> $<TARGET_FILE:devservice> $<TARGET_FILE:find-window>)
set_tests_properties(shell.panel_at_rest PROPERTIES LABELS "shell;desktop" TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL "
                     ENVIRONMENT "LEXORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/test-artifacts/panel-at-rest")

# The sanitizer build's executable (./x test), started 20 times on a desktop without a tray host:
# each start falls back to an XEmbed icon, keeps running, and quits cleanly.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
  add_test(NAME shell.sanitized_starts_without_tray_host
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop
                   ${CMAKE_CURRENT_LIST_DIR}/lexorin_starts_without_tray_host.sh $<TARGET_FILE:lexorin>
                   $<TARGET_FILE:find-window> 20)
  set_tests_properties(shell.sanitized_starts_without_tray_host PROPERTIES LABELS "shell;desktop;sanitized"
                       TIMEOUT 600 FAIL_REGULAR_EXPRESSION "FAIL ")
endif()
