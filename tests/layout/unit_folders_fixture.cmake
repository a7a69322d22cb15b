# Runs the unit folder rule on small trees: matching trees pass; a test folder
# without its source, a source folder without tests, a stray file and an empty
# test folder each fail with their message. The shell has no unit folder.
function(make_trees root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/src/core/Log.h "#pragma once\n")
  file(WRITE ${root}/src/match/World.h "#pragma once\n")
  file(WRITE ${root}/src/shell/Game.cpp "\n")
  file(WRITE ${root}/unit/core/LogTest.cpp "\n")
  file(WRITE ${root}/unit/match/WorldTest.cpp "\n")
endfunction()

function(expect root should_pass needle)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${root}/src -DUNIT=${root}/unit -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(should_pass AND NOT rc EQUAL 0)
    message(FATAL_ERROR "matching trees refused:\n${err}")
  endif()
  if(NOT should_pass)
    if(rc EQUAL 0)
      message(FATAL_ERROR "trees with a fault passed (${needle})")
    endif()
    string(FIND "${err}" "${needle}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "fault not named (${needle}):\n${err}")
    endif()
  endif()
endfunction()

make_trees(${WORK}/clean)
expect(${WORK}/clean TRUE "")

make_trees(${WORK}/orphan)
file(WRITE ${WORK}/orphan/unit/menu/MenuTest.cpp "\n")
expect(${WORK}/orphan FALSE "tests/unit/menu has no source folder src/menu")

make_trees(${WORK}/untested)
file(WRITE ${WORK}/untested/src/replay/Replay.h "#pragma once\n")
expect(${WORK}/untested FALSE "src/replay has no tests")

make_trees(${WORK}/stray)
file(WRITE ${WORK}/stray/unit/OldTest.cpp "\n")
expect(${WORK}/stray FALSE "tests/unit/OldTest.cpp is not a folder")

make_trees(${WORK}/empty)
file(MAKE_DIRECTORY ${WORK}/empty/unit/match/data)
file(REMOVE ${WORK}/empty/unit/match/WorldTest.cpp)
expect(${WORK}/empty FALSE "tests/unit/match holds no test source")
