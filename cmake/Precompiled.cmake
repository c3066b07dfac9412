# Precompiled headers for the targets whose many sources parse and instantiate the same heavy
# headers (Asio with its coroutines, nlohmann/json, GoogleTest): the core and the unit tests.
# With the templates instantiated once in the header, their sources compile in about half the
# time. The shell's sources are light and half of them without Asio: no gain measured there.
option(LEXORIN_PCH "Precompile the heaviest common headers of the larger targets" ON)

# lexorin_precompile(<target> <header>...): the headers are parsed once for the target and
# come first in each of its sources.
function(lexorin_precompile target)
  if(NOT LEXORIN_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # ccache caches a precompiled header and the objects built with it only when the header
  # carries no time stamp and these sloppinesses are allowed.
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache")
    set_target_properties(
      ${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${launcher}")
  endif()
endfunction()
