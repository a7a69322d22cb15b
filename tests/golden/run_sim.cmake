# Runs ferrovox-sim once and checks what it did. Called by the tests in
# tests/sim.cmake as `cmake -D... -P run_sim.cmake`:
#   SIM            the runner
#   ARGS           its arguments, separated by "|"
#   WORKDIR        working folder of the run
#   RC             the exit code it must give (default 0)
#   EXPECTED       file the standard output must equal (a .gz is unpacked)
#   STDOUT_REGEX   pattern the standard output must contain
#   STDERR_REGEX   pattern the standard error must contain
#   EMPTY_WORKDIR  if set, the working folder is emptied first and must
#                  still be empty afterwards (the runner writes no file)
#   TIME_LIMIT     seconds the run may take at most (it is stopped then and
#                  the test fails)
#   FIFO           a named pipe made at this path for the run (its folder
#                  made too) and removed afterwards
cmake_minimum_required(VERSION 3.16)
if(NOT DEFINED RC)
  set(RC 0)
endif()
string(REPLACE "|" ";" args "${ARGS}")

if(EMPTY_WORKDIR)
  file(REMOVE_RECURSE "${WORKDIR}")
  file(MAKE_DIRECTORY "${WORKDIR}")
endif()

string(RANDOM LENGTH 8 tag)
set(out "${CMAKE_CURRENT_BINARY_DIR}/sim-out-${tag}.txt")
if(DEFINED FIFO)
  get_filename_component(fifo_dir "${FIFO}" DIRECTORY)
  file(MAKE_DIRECTORY "${fifo_dir}")
  file(REMOVE "${FIFO}")
  execute_process(COMMAND mkfifo "${FIFO}" RESULT_VARIABLE fifo_rc)
  if(NOT fifo_rc EQUAL 0)
    message(FATAL_ERROR "cannot make the named pipe ${FIFO}")
  endif()
endif()
set(limit "")
if(DEFINED TIME_LIMIT)
  set(limit TIMEOUT ${TIME_LIMIT})
endif()
execute_process(COMMAND "${SIM}" ${args}
  WORKING_DIRECTORY "${WORKDIR}" ${limit}
  OUTPUT_FILE "${out}"
  ERROR_VARIABLE err
  RESULT_VARIABLE rc)

set(failed "")
if(NOT rc STREQUAL RC)
  string(APPEND failed "exit code ${rc}, expected ${RC}; stderr: ${err}\n")
endif()
if(DEFINED STDERR_REGEX AND NOT err MATCHES "${STDERR_REGEX}")
  string(APPEND failed "stderr does not match '${STDERR_REGEX}': ${err}\n")
endif()
if(DEFINED STDOUT_REGEX)
  file(READ "${out}" text)
  if(NOT text MATCHES "${STDOUT_REGEX}")
    string(APPEND failed "stdout does not match '${STDOUT_REGEX}'\n")
  endif()
endif()
if(DEFINED EXPECTED)
  set(expected "${EXPECTED}")
  if(EXPECTED MATCHES "\\.gz$")
    set(expected "${CMAKE_CURRENT_BINARY_DIR}/sim-expected-${tag}.txt")
    execute_process(COMMAND gzip -dc "${EXPECTED}" OUTPUT_FILE "${expected}" RESULT_VARIABLE zrc)
    if(NOT zrc EQUAL 0)
      message(FATAL_ERROR "cannot unpack ${EXPECTED}")
    endif()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${out}" "${expected}"
    RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    execute_process(COMMAND diff -u "${expected}" "${out}" OUTPUT_VARIABLE d)
    string(SUBSTRING "${d}" 0 4000 d)
    string(APPEND failed "output differs from ${EXPECTED} (first differences below; if the "
      "change is intended, run tests/golden/update.sh and review the diff)\n${d}\n")
  endif()
  if(NOT expected STREQUAL EXPECTED)
    file(REMOVE "${expected}")
  endif()
endif()
file(REMOVE "${out}")
if(DEFINED FIFO)
  file(REMOVE "${FIFO}")
endif()
if(EMPTY_WORKDIR)
  file(GLOB left "${WORKDIR}/*")
  if(left)
    string(APPEND failed "the run left files behind: ${left}\n")
  endif()
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
