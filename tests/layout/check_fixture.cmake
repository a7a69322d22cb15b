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

# The runner's folder: the match view's headers pass, the game's do not.
file(REMOVE_RECURSE ${WORK}/tool)
file(WRITE ${WORK}/tool/Clip.cpp "#include \"shell/AllegroMatchView.h\"\n")
file(WRITE ${WORK}/tool/CMakeLists.txt "target_link_libraries(t ferrovox_view)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/clean -DTOOLS=${WORK}/tool -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "runner using the match view refused:\n${err}")
endif()
file(WRITE ${WORK}/tool/Run.cpp "#include \"shell/GameState.h\"\n")
file(WRITE ${WORK}/tool/CMakeLists.txt "target_link_libraries(t ferrovox_shell)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/clean -DTOOLS=${WORK}/tool -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
string(FIND "${err}" "tools/tool/Run.cpp: includes shell/GameState.h" header)
string(FIND "${err}" "tools/tool/CMakeLists.txt: links ferrovox_shell" link)
if(rc EQUAL 0 OR header EQUAL -1 OR link EQUAL -1)
  message(FATAL_ERROR "a runner reaching into the game was not caught:\n${err}")
endif()
