# Only the shipped build is made small: the sanitizer builds keep their own flags and links.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  return()
endif()

# The shipped executable carries only code that something calls: each function and datum in a
# section of its own, so the linker drops what nothing reaches and folds identical functions
# (template copies that compile to the same code) into one. "safe" folding keeps apart any
# function whose address the code takes, so no comparison of function pointers changes.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-fuse-ld=lld LINKER:--gc-sections LINKER:--icf=safe)

# Optimised for size: the core waits on the desktop, the network and the web process, never on
# its own instructions (measured with ./x bench). The sanitizer builds keep their own -O1.
string(REPLACE "-O2" "-Os" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-O2" "-Os" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
