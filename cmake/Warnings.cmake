# Compiler warnings for every target of the tree. LEXORIN_WERROR turns them into errors: the
# CI build (./x test) sets it, so that a new warning fails there instead of piling up.
option(LEXORIN_WERROR "Treat compiler warnings as errors" OFF)

function(lexorin_warnings)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Wno-missing-field-initializers>")
  if(LEXORIN_WERROR)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-Werror>")
  endif()
endfunction()
