# The layers of src/: the real tree includes only downwards (the build checks this too,
# before anything links), and the check itself refuses each kind of wrong-way include.
add_test(NAME build.layers
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tools/layers/check.cmake)
add_test(NAME build.layers_check
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layers_check -P
                 ${CMAKE_CURRENT_LIST_DIR}/check_test.cmake)
set_tests_properties(build.layers build.layers_check PROPERTIES LABELS unit TIMEOUT 120)
