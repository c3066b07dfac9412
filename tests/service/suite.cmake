# The service client against the fake service over real sockets on 127.0.0.1.
if(NOT TARGET devservice_lib)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/devservice ${CMAKE_BINARY_DIR}/tools/devservice)
endif()

file(GLOB SERVICE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(service_tests ${SERVICE_TEST_SOURCES})
target_include_directories(service_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(service_tests PRIVATE lexorin_test_support devservice_lib GTest::gtest_main)
gtest_discover_tests(service_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS service TIMEOUT 90)

# The recovery rows write and delete the keychain item: a private session and keychain.
file(GLOB SERVICE_KEYCHAIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/keychain/*_test.cpp)
add_executable(service_keychain_tests ${SERVICE_KEYCHAIN_SOURCES})
target_include_directories(service_keychain_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(service_keychain_tests PRIVATE lexorin_test_support devservice_lib GTest::gtest_main)
add_test(NAME service.keychain_recovery
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop --keyring $<TARGET_FILE:service_keychain_tests>)
set_tests_properties(service.keychain_recovery PROPERTIES LABELS service TIMEOUT 180)

# The same commands called from the real page, with the stream's events received there, through
# the road session. Discovery and every test run on a desktop of their own.
add_executable(service_page_tests ${CMAKE_CURRENT_LIST_DIR}/page/page_test.cpp ${LEXORIN_ASSET_SOURCES})
target_link_libraries(service_page_tests PRIVATE road_session devservice_lib)
set_target_properties(service_page_tests PROPERTIES CROSSCOMPILING_EMULATOR
                      "${CMAKE_SOURCE_DIR}/tests/support/with-desktop")
gtest_discover_tests(service_page_tests TEST_PREFIX "service." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
label_discovered_tests(service_page_tests service desktop)
