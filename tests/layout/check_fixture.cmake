# Runs the layout check on small trees: a clean one passes; an Allegro include
# in a pure folder, a pure folder reaching into the shell, and a folder the
# check does not know each fail, naming the file.
function(make_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/core/Log.h "#pragma once\n")
  file(WRITE ${root}/match/World.h "#pragma once\n#include \"core/Log.h\"\n")
  file(WRITE ${root}/shell/Game.cpp "#include <allegro.h>\n#include \"match/World.h\"\n")
endfunction()

function(expect root should_pass needle)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${root} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(should_pass AND NOT rc EQUAL 0)
    message(FATAL_ERROR "clean tree refused:\n${err}")
  endif()
  if(NOT should_pass)
    if(rc EQUAL 0)
      message(FATAL_ERROR "tree with a fault passed (${needle})")
    endif()
    string(FIND "${err}" "${needle}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "fault not named (${needle}):\n${err}")
    endif()
  endif()
endfunction()

make_tree(${WORK}/clean)
expect(${WORK}/clean TRUE "")

make_tree(${WORK}/allegro)
file(WRITE ${WORK}/allegro/match/Draw.cpp "#include \"match/World.h\"\n#include <allegro.h>\n")
expect(${WORK}/allegro FALSE "match/Draw.cpp: includes Allegro")

make_tree(${WORK}/upward)
file(WRITE ${WORK}/upward/match/Peek.cpp "#include \"shell/GameState.h\"\n")
expect(${WORK}/upward FALSE "match/Peek.cpp: includes shell/")

make_tree(${WORK}/unknown)
file(WRITE ${WORK}/unknown/gadget/Thing.h "#pragma once\n")
expect(${WORK}/unknown FALSE "src/gadget: a folder the layout check does not know")
