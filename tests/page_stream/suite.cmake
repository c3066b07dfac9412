# Action streams into the real page: a flood from a local service must reach
# the page's event handler complete, once each and in order.
if(NOT TARGET page_stream)
  add_subdirectory(${CMAKE_SOURCE_DIR}/bench/page_stream ${CMAKE_BINARY_DIR}/tests/page_stream_program)
endif()
add_test(NAME page_stream.flood_in_order
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-desktop $<TARGET_FILE:page_stream> --check 20000)
set_tests_properties(page_stream.flood_in_order PROPERTIES LABELS "desktop;road" TIMEOUT 180
                     FAIL_REGULAR_EXPRESSION "FAIL ")
