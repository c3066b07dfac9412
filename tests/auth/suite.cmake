# Sign-in against the fake identity provider, the keychain and a real browser.
if(NOT TARGET devservice_lib)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/devservice ${CMAKE_BINARY_DIR}/tools/devservice)
endif()

add_library(auth_test_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/fixture.cpp)
target_link_libraries(auth_test_fixture PUBLIC lexorin_test_support devservice_lib CURL::libcurl)

# Tests that use the callback listener: its port is fixed, so they never run together.
add_executable(auth_login_tests ${CMAKE_CURRENT_LIST_DIR}/login_test.cpp ${CMAKE_CURRENT_LIST_DIR}/browser_test.cpp)
target_link_libraries(auth_login_tests PRIVATE auth_test_fixture GTest::gtest_main)
target_compile_definitions(auth_login_tests PRIVATE LEXORIN_CHROMIUM="/usr/bin/chromium")

# Refresh, restore, status, sign-out and the keychain: no fixed port.
add_executable(auth_state_tests ${CMAKE_CURRENT_LIST_DIR}/refresh_test.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/keychain_test.cpp)
target_link_libraries(auth_state_tests PRIVATE auth_test_fixture GTest::gtest_main)

foreach(program auth_login_tests auth_state_tests)
  # Discovery and every test run on a private desktop with an unlocked throw-away keychain.
  set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR
                        "${CMAKE_SOURCE_DIR}/tests/support/with-desktop;--keyring")
endforeach()
gtest_discover_tests(auth_login_tests TEST_PREFIX "auth." DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS auth TIMEOUT 120 RESOURCE_LOCK lexorin_callback_port)
gtest_discover_tests(auth_state_tests TEST_PREFIX "auth." DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS auth TIMEOUT 120)

# The keychain unusable: a desktop without an unlocked keyring.
add_executable(auth_no_keyring_tests ${CMAKE_CURRENT_LIST_DIR}/no_keyring/no_keyring_test.cpp)
target_link_libraries(auth_no_keyring_tests PRIVATE lexorin_test_support GTest::gtest_main)
set_target_properties(auth_no_keyring_tests PROPERTIES CROSSCOMPILING_EMULATOR
                      "${CMAKE_SOURCE_DIR}/tests/support/with-desktop")
gtest_discover_tests(auth_no_keyring_tests TEST_PREFIX "auth." DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS auth TIMEOUT 120)

# A locked keyring whose unlock prompt gcr's mock prompter answers on D-Bus: this program starts
# the keyring daemon itself, pointed at the mock, so no dialog can be shown.
pkg_check_modules(GCR_BASE REQUIRED IMPORTED_TARGET gcr-base-3)
add_executable(auth_locked_keyring_tests ${CMAKE_CURRENT_LIST_DIR}/locked_keyring/locked_keyring_test.cpp)
target_link_libraries(auth_locked_keyring_tests PRIVATE lexorin_test_support PkgConfig::GCR_BASE
                      PkgConfig::SECRET GTest::gtest)
add_test(NAME auth.locked_keyring
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop $<TARGET_FILE:auth_locked_keyring_tests>)
set_tests_properties(auth.locked_keyring PROPERTIES LABELS "auth;desktop" TIMEOUT 180)

# The real executable started with a stored sign-in and no network, a provider that is down, and one
# that refuses the token; in private network and mount namespaces (root).
add_test(NAME auth.offline_start
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/offline_start.sh $<TARGET_FILE:lexorin> $<TARGET_FILE:devservice>)
set_tests_properties(auth.offline_start PROPERTIES LABELS "auth;desktop" TIMEOUT 180 SKIP_RETURN_CODE 77
                     FAIL_REGULAR_EXPRESSION "FAIL ")
