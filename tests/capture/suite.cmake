# Selection capture on a real X desktop: the platform bridge, the accessibility
# reader and the selected-text reader against a GTK test application.
set(CAPTURE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(capture_desktop_tests
  ${CAPTURE_DIR}/capture_desktop_test.cpp
  ${CAPTURE_DIR}/main_thread_loop.cpp
  ${CAPTURE_DIR}/x_helpers.cpp)
# The platform's and the commands' libraries and the shell's toolkit side (of which only the
# capture and the shell's clipboard are linked in), with this program's own main loop in place
# of the shell's: the capture runs on a test thread while the loop serves GTK. The sign-in (through the commands)
# opens the browser with the platform's opener, which the Linux platform implements: it comes
# after the auth library, or a linker that reads each archive once finds no opener.
target_link_libraries(capture_desktop_tests PRIVATE lexorin_commands lexorin_auth lexorin_platform_linux
                      lexorin_shell_gtk dravik GTest::gtest PkgConfig::GTK PkgConfig::X11 PkgConfig::ATSPI
                      PkgConfig::GIO nlohmann_json::nlohmann_json Threads::Threads)
add_dependencies(capture_desktop_tests lexorin-capture-target)
add_test(NAME capture.desktop
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop $<TARGET_FILE:capture_desktop_tests>
                 $<TARGET_FILE:lexorin-capture-target>)
set_tests_properties(capture.desktop PROPERTIES LABELS "desktop" TIMEOUT 240)

# The shipped lexorin's capture against real programs of the desktop.
set(CAPTURE_SCRIPT_PROGRAMS $<TARGET_FILE:lexorin> $<TARGET_FILE:map-watch> $<TARGET_FILE:page-reader>
                            $<TARGET_FILE:devservice> $<TARGET_FILE:find-window>)
# Terminal emulators outside the accessibility bus: their selection, never an interrupt.
add_test(NAME capture.terminals
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CAPTURE_DIR}/terminals.sh
                 ${CAPTURE_SCRIPT_PROGRAMS})
set_tests_properties(capture.terminals PROPERTIES LABELS "desktop" TIMEOUT 240)
# Two windows of one application: the replacement goes to the one the selection came from.
add_test(NAME capture.source_window
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CAPTURE_DIR}/source_window.sh
                 ${CAPTURE_SCRIPT_PROGRAMS})
set_tests_properties(capture.source_window PROPERTIES LABELS "desktop" TIMEOUT 240)

add_executable(selection-owner ${CAPTURE_DIR}/selection_owner.cpp)
target_link_libraries(selection-owner PRIVATE PkgConfig::X11)
add_executable(clipboard-keeper ${CAPTURE_DIR}/clipboard_keeper.cpp)
target_link_libraries(clipboard-keeper PRIVATE PkgConfig::X11)
# The user's clipboard across a capture through the copy keystroke and after Quit, with the
# clipboard manager of the desktop, and with one that keeps only what is handed to it.
foreach(manager IN ITEMS xfce4-clipman clipboard-keeper)
  if(TARGET ${manager})
    set(manager_command $<TARGET_FILE:${manager}>)
  else()
    set(manager_command ${manager})
  endif()
  add_test(NAME capture.clipboard_at_exit.${manager}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop ${CAPTURE_DIR}/clipboard_at_exit.sh
                   ${manager_command} ${CAPTURE_SCRIPT_PROGRAMS} $<TARGET_FILE:selection-owner>)
  set_tests_properties(capture.clipboard_at_exit.${manager} PROPERTIES LABELS "desktop" TIMEOUT 240)
endforeach()
