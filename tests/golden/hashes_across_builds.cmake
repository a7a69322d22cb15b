# Builds ferrovox-sim from the same sources in a Debug and a Release build of
# its own and checks that both play the golden match to the same state hashes
# as the pinned file: no optimisation level may change the match.
#   cmake -DSOURCE=<repo> -DWORK=<folder> -DGOLDEN=<tests/golden> -P hashes_across_builds.cmake
cmake_minimum_required(VERSION 3.16)
set(failed "")
foreach(type Debug Release)
  set(dir ${WORK}/${type})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${dir} -DCMAKE_BUILD_TYPE=${type}
                          -DFERROVOX_TESTS=OFF
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the ${type} build failed:\n${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} --target ferrovox-sim -j 2
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the ${type} runner failed:\n${out}\n${err}")
  endif()
  set(result ${WORK}/${type}.hashes)
  execute_process(COMMAND ${dir}/game/ferrovox-sim --arena ${GOLDEN}/arena.txt --gfx ${GOLDEN}/gfx
                          --script ${GOLDEN}/match.script --every 300 --hash-every 300
                  OUTPUT_FILE ${result} RESULT_VARIABLE rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${result} ${GOLDEN}/match.hashes
                  RESULT_VARIABLE same)
  if(NOT rc EQUAL 0 OR NOT same EQUAL 0)
    execute_process(COMMAND diff ${GOLDEN}/match.hashes ${result} OUTPUT_VARIABLE d)
    string(APPEND failed "the ${type} build (exit ${rc}) differs from match.hashes:\n${d}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
