# The update check against a local https feed with its own certificate, packages
# signed by the real minisign at test time, installed into copies of an executable.
if(NOT TARGET devservice_lib)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/devservice ${CMAKE_BINARY_DIR}/tools/devservice)
endif()

file(GLOB UPDATE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(update_tests ${UPDATE_TEST_SOURCES})
target_include_directories(update_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(update_tests PRIVATE lexorin_test_support devservice_lib OpenSSL::SSL OpenSSL::Crypto
                      GTest::gtest_main)
add_dependencies(update_tests update-probe-old update-probe-new update-runner)
target_compile_definitions(update_tests PRIVATE
  UPDATE_PROBE_OLD="$<TARGET_FILE:update-probe-old>"
  UPDATE_PROBE_NEW="$<TARGET_FILE:update-probe-new>"
  UPDATE_RUNNER="$<TARGET_FILE:update-runner>")
gtest_discover_tests(update_tests TEST_PREFIX "update." DISCOVERY_TIMEOUT 30 PROPERTIES LABELS update TIMEOUT 300)

# The real executable on a private desktop, against an https feed its system trust store knows.
add_test(NAME update.desktop.refuses_a_package_of_another_key
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/desktop_refusal.sh $<TARGET_FILE:lexorin>
                 $<TARGET_FILE:update-feed-server> $<TARGET_FILE:update-probe-new>)
set_tests_properties(update.desktop.refuses_a_package_of_another_key PROPERTIES
  LABELS "update;desktop" TIMEOUT 180 SKIP_RETURN_CODE 77)
