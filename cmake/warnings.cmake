# Every target of ours compiles warning-free with these, on g++ and clang. The dev, clang and fuzz presets
# (the builds the tests run in) make every warning an error, so the code stays that way.
option(BREVORA_WERROR "Treat compiler warnings as errors" OFF)
add_library(brevora_warnings INTERFACE)
target_compile_options(brevora_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(brevora_warnings INTERFACE -Wshadow=local)
endif()
if(BREVORA_WERROR)
  target_compile_options(brevora_warnings INTERFACE -Werror)
endif()
