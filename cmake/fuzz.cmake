# The fuzz build: clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer. Every library is
# instrumented for coverage; only the fuzz targets (fuzz/) link the fuzzer's own main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BREVORA_FUZZ needs clang and its libFuzzer: use the fuzz preset, or -DCMAKE_CXX_COMPILER=clang++")
endif()
if(BREVORA_SANITIZE)
  message(FATAL_ERROR "BREVORA_FUZZ brings its own sanitizers: leave BREVORA_SANITIZE off")
endif()
# -O1: fast enough to fuzz, and still close to the source in a crash's stack. clang 14 cannot emit the
# function-type check (-fsanitize=function) of coroutine code together with the coverage counters
# ("Cannot represent a difference across sections"), so that one check stays off.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined -O1)
add_link_options(-fsanitize=address,undefined)
