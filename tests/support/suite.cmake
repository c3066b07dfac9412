# The private desktop itself: on which display it starts.
add_test(NAME support.with_desktop_display COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_desktop_display.sh
                                                   ${CMAKE_CURRENT_LIST_DIR}/with-desktop)
set_tests_properties(support.with_desktop_display PROPERTIES LABELS "desktop" TIMEOUT 90 FAIL_REGULAR_EXPRESSION "FAIL ")

# The test scripts' search for windows, while another program makes and destroys windows.
add_test(NAME support.find_window
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-desktop ${CMAKE_CURRENT_LIST_DIR}/find_window.sh
                 $<TARGET_FILE:find-window> $<TARGET_FILE:window-churn>)
set_tests_properties(support.find_window PROPERTIES LABELS "desktop" TIMEOUT 90 FAIL_REGULAR_EXPRESSION "FAIL ")
