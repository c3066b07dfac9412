# The shell in real windows: the real configuration and embedded pages on a
# private X desktop, driven by tests/programs/shell_probe.
foreach(check page_loads get_settings_defaults rejected_calls capability events window_operations
              main_thread_order exit_writes_stores exit_during_shortcut)
  add_test(NAME shell.${check}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop $<TARGET_FILE:shell_probe> ${check})
  # A logging call that the capability refused must leave no trace.
  set_tests_properties(shell.${check} PROPERTIES LABELS desktop TIMEOUT 120
                       FAIL_REGULAR_EXPRESSION "PROBE-LOG-MARKER;FAIL ")
endforeach()

# The shipped executable itself, as a user starts it.
add_test(NAME shell.lexorin_starts
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/lexorin_starts.sh
                 $<TARGET_FILE:lexorin>)
set_tests_properties(shell.lexorin_starts PROPERTIES LABELS desktop TIMEOUT 60 FAIL_REGULAR_EXPRESSION "FAIL ")

# The shipped executable where it cannot run at all: no display to open.
add_test(NAME shell.lexorin_cannot_run COMMAND ${CMAKE_CURRENT_LIST_DIR}/lexorin_cannot_run.sh $<TARGET_FILE:lexorin>)
set_tests_properties(shell.lexorin_cannot_run PROPERTIES TIMEOUT 90 FAIL_REGULAR_EXPRESSION "FAIL ")

# The shipped executable's panel without a compositing manager: cut to its card, no black box.
add_test(NAME shell.panel_card
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_card.sh
                 $<TARGET_FILE:lexorin>)
set_tests_properties(shell.panel_card PROPERTIES LABELS desktop TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL ")

# The shipped executable's panel moved and sized with real pointer motion, fast.
if(NOT TARGET devservice)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/devservice ${CMAKE_BINARY_DIR}/tools/devservice)
endif()
add_test(NAME shell.panel_gestures
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_gestures.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:devservice>)
set_tests_properties(shell.panel_gestures PROPERTIES LABELS desktop TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL ")

# The settings file at start and at every kind of exit, on the shipped executable.
add_test(NAME shell.store_at_exit
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/store_at_exit.sh
                 $<TARGET_FILE:lexorin>)
set_tests_properties(shell.store_at_exit PROPERTIES LABELS desktop TIMEOUT 240 FAIL_REGULAR_EXPRESSION "FAIL")

# The shipped executable draws its panel once at start-up: off screen, unmanaged, without the focus,
# and the first opening still shows the selection.
add_test(NAME shell.panel_warm_up
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CMAKE_CURRENT_LIST_DIR}/panel_warm_up.sh
                 $<TARGET_FILE:lexorin> $<TARGET_FILE:road-editor> $<TARGET_FILE:map-watch>
                 $<TARGET_FILE:page-reader> $<TARGET_FILE:devservice>)
set_tests_properties(shell.panel_warm_up PROPERTIES LABELS desktop TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL "
                     ENVIRONMENT "LEXORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/test-artifacts/panel-warm-up")
