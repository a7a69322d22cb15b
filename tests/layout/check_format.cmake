# Every C++ source of the game, its tools and its tests is formatted with the
# checked-in style: clang-format changes nothing. Names each file it would change.
#   cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P check_format.cmake
file(GLOB_RECURSE files RELATIVE ${ROOT}
  ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h
  ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
set(unformatted "")
if(NOT rc EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: (error|warning)" faults "${err}")
  foreach(fault ${faults})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: (error|warning)$" "" f "${fault}")
    list(APPEND unformatted ${f})
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "clang-format failed:\n${err}")
  endif()
endif()
if(unformatted)
  list(JOIN unformatted "\n  " listed)
  message(FATAL_ERROR "not formatted with .clang-format (run clang-format -i on them):\n  ${listed}")
endif()
list(LENGTH files n)
message(STATUS "${n} sources formatted")
