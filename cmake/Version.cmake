# The application's version has one source, project(VERSION): this header carries it into
# the C++ code, and the tests read PROJECT_VERSION from CMake.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.hpp.in ${CMAKE_BINARY_DIR}/generated/include/lexorin/version.hpp
               @ONLY)
add_library(lexorin_version INTERFACE)
target_include_directories(lexorin_version INTERFACE ${CMAKE_BINARY_DIR}/generated/include)
