# One CTest entry per GoogleTest suite: `brevora_add_test_suites(target PREFIX unit. LABELS unit)` adds
# "unit.<Suite>", which runs every case of that suite in one process (--gtest_filter=<Suite>.*). A suite's
# cases then share one start of the program and one parse of the scene; the gtest output in a failed
# entry names the failing cases. The list is made after every build of the target, from the program's
# own --gtest_list_tests, so a new case or suite needs no reconfigure.
#
# With -DBREVORA_TEST_PER_CASE=ON every case is an entry and a process of its own again, as
# gtest_discover_tests makes them: for `ctest -R Suite.Case`, or to tell a fault of a case from state
# that one case leaves to the next.
#
# Run with -P, this file is that list step (called from the build, not by hand).

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${TEST_WORKING_DIR}" TIMEOUT 60
                  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  foreach(line IN LISTS lines)
    # A suite line is "Suite." or "Prefix/Suite." with an optional "  # TypeParam = ..." after it; its
    # cases follow indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        continue()
      endif()
      set(name "${TEST_PREFIX}${suite}")
      string(APPEND script
        "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${TEST_WORKING_DIR}]=] LABELS [=[${TEST_LABELS}]=])\n")
    endif()
  endforeach()
  if(script STREQUAL "")
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite:\n${listing}")
  endif()
  file(WRITE "${TEST_LIST_FILE}" "${script}")
  return()
endif()

option(BREVORA_TEST_PER_CASE "One CTest entry and process per GoogleTest case instead of per suite" OFF)

function(brevora_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "LABELS")
  if(BREVORA_TEST_PER_CASE)
    gtest_discover_tests(${target} PROPERTIES LABELS "${arg_LABELS}" DISCOVERY_TIMEOUT 60)
    return()
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "TEST_PREFIX=${arg_PREFIX}"
            -D "TEST_LABELS=${arg_LABELS}" -D "TEST_LIST_FILE=${list_file}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    BYPRODUCTS "${list_file}"
    VERBATIM)
  # CTest reads the list when it runs; before the first build there is only a reminder to build.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [=[${list_file}]=])\n"
    "  include([=[${list_file}]=])\n"
    "else()\n"
    "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
