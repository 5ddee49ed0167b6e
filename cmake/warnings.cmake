# Every target of ours compiles warning-free with these, on g++ and clang.
add_library(brevora_warnings INTERFACE)
target_compile_options(brevora_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(brevora_warnings INTERFACE -Wshadow=local)
endif()
