# The front end's own tests (Vitest, jsdom).
add_test(NAME ui.vitest COMMAND npm run --silent test WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui)
set_tests_properties(ui.vitest PROPERTIES LABELS ui TIMEOUT 300)
