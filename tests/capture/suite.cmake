# Selection capture on a real X desktop: the platform bridge, the accessibility
# reader and the selected-text reader against a GTK test application.
set(CAPTURE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(capture_desktop_tests
  ${CAPTURE_DIR}/capture_desktop_test.cpp
  ${CAPTURE_DIR}/main_thread_loop.cpp
  ${CAPTURE_DIR}/x_helpers.cpp)
# The platform's and the commands' libraries (of which only the capture and the shell's
# clipboard are linked in), with this program's own main loop in place of the shell's:
# the capture runs on a test thread while the loop serves GTK. The sign-in (through the commands)
# opens the browser with the platform's opener, which the Linux platform implements: it comes
# after the auth library, or a linker that reads each archive once finds no opener.
target_link_libraries(capture_desktop_tests PRIVATE lexorin_commands lexorin_auth lexorin_platform_linux
                      dravik GTest::gtest PkgConfig::GTK PkgConfig::X11 PkgConfig::ATSPI PkgConfig::GIO
                      nlohmann_json::nlohmann_json Threads::Threads)
add_dependencies(capture_desktop_tests lexorin-capture-target)
add_test(NAME capture.desktop
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop $<TARGET_FILE:capture_desktop_tests>
                 $<TARGET_FILE:lexorin-capture-target>)
set_tests_properties(capture.desktop PROPERTIES LABELS "desktop" TIMEOUT 240)
