# Sign-in against the fake identity provider, the keychain and a real browser.
if(NOT TARGET devservice_lib)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/devservice ${CMAKE_BINARY_DIR}/tools/devservice)
endif()

file(GLOB AUTH_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(auth_tests ${AUTH_TEST_SOURCES})
target_link_libraries(auth_tests PRIVATE lexorin_test_support devservice_lib GTest::gtest_main CURL::libcurl)
target_compile_definitions(auth_tests PRIVATE LEXORIN_CHROMIUM="/usr/bin/chromium")
# Discovery and every test run on a private desktop with an unlocked throw-away keychain.
set_target_properties(auth_tests PROPERTIES CROSSCOMPILING_EMULATOR
                      "${CMAKE_SOURCE_DIR}/tests/support/with-desktop;--keyring")

# The callback listener's port is fixed, so tests that use it never run together.
gtest_discover_tests(auth_tests
  TEST_PREFIX "auth."
  DISCOVERY_TIMEOUT 30
  PROPERTIES LABELS auth TIMEOUT 120 RESOURCE_LOCK lexorin_callback_port)
