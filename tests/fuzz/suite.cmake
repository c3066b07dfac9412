# libFuzzer harnesses: every tests/fuzz/<name>_fuzz.cpp is one harness, seeded from
# tests/fuzz/corpus/<name>_fuzz/. Adding one is that file and that folder. They are
# built in the sanitizer build (preset asan), whose libraries all carry the fuzzer's
# coverage; tests/fuzz/run.sh runs one for LEXORIN_FUZZ_SECONDS (30 by default).
# A harness that needs a system library of its own names it in FUZZ_LIBRARIES_<name>.
option(LEXORIN_FUZZ "Build the libFuzzer harnesses (needs -fsanitize=fuzzer-no-link everywhere)" OFF)
if(LEXORIN_FUZZ)
  # Compresses its input as a package would be.
  set(FUZZ_LIBRARIES_update_package_fuzz PkgConfig::LIBARCHIVE)
  file(GLOB FUZZ_HARNESSES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp)
  add_custom_target(fuzz_harnesses)
  foreach(source IN LISTS FUZZ_HARNESSES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE lexorin_core ${FUZZ_LIBRARIES_${name}})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_harnesses ${name})
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/run.sh $<TARGET_FILE:${name}> ${CMAKE_CURRENT_LIST_DIR}/corpus/${name}
                     ${CMAKE_BINARY_DIR}/fuzz)
    # The run bounds itself (-max_total_time); a long run may take hours.
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 86400)
  endforeach()
endif()
