# The front end's own tests (Vitest, jsdom).
add_test(NAME ui.vitest COMMAND npm run --silent test WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui)
# The recorder's shortcuts are checked against the shell's own accelerator parser.
set_tests_properties(ui.vitest PROPERTIES LABELS ui TIMEOUT 300
                     ENVIRONMENT "LEXORIN_ACCELERATOR_CHECK=$<TARGET_FILE:accelerator-check>")

# The built page in Chromium against a fake native shell (node's test runner, Playwright), its
# screenshots compared with ui/browser-tests/references; a failed comparison leaves the screenshot
# and its changed pixels in the folder below. Each run builds into a folder of its own, so it can
# run beside the main build.
add_test(NAME ui.browser COMMAND node --test browser-tests/ WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui)
set_tests_properties(ui.browser PROPERTIES
  LABELS ui
  TIMEOUT 300
  ENVIRONMENT "LEXORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/test-artifacts/ui-screenshots")

# The lint (ESLint with the rules of hooks): any warning fails it.
add_test(NAME ui.lint COMMAND npm run --silent lint WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui)
set_tests_properties(ui.lint PROPERTIES LABELS ui TIMEOUT 300)

# The fonts that the build cut still draw every character and icon name they must.
add_test(NAME ui.font_coverage
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/font_coverage.py ${CMAKE_SOURCE_DIR}/ui/dist/assets
                 ${CMAKE_SOURCE_DIR}/ui/node_modules)
set_tests_properties(ui.font_coverage PROPERTIES LABELS ui TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL ")
