# Every target of ours compiles warning-free with these, on g++ and clang. The dev, clang and fuzz presets
# (the builds the tests run in) make every warning an error, so the code stays that way.
option(BREVORA_WERROR "Treat compiler warnings as errors" OFF)
add_library(brevora_warnings INTERFACE)
target_compile_options(brevora_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(brevora_warnings INTERFACE -Wshadow=local)
  # g++ 12 at -O2 warns that a short literal joined to a std::string ("x" + std::to_string(n)) may
  # overlap itself inside the library's own copy, which cannot happen; the warning comes from the
  # standard library's inlined code, not from ours, and no other compiler or version gives it.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(brevora_warnings INTERFACE -Wno-restrict)
  endif()
endif()
if(BREVORA_WERROR)
  target_compile_options(brevora_warnings INTERFACE -Werror)
endif()
