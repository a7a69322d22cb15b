# Makes the release archive: the ready-to-run game folder (programs, images,
# sounds, arenas, manual and a short README), without anything a run of the
# game wrote there.
#   cmake -DGAME_DIR=... -DOUT_DIR=... -DNAME=... -DVERSION=... -DREADME=... -P Dist.cmake
set(stage ${OUT_DIR}/dist-stage)
file(REMOVE_RECURSE ${stage})
set(top ${stage}/${NAME})
file(MAKE_DIRECTORY ${top})
foreach(program ferrovox ferrovox-sim ferrovox-meet ferrovox-internet.so)
  file(COPY ${GAME_DIR}/${program} DESTINATION ${top})
endforeach()
foreach(sub gfx sfx music)
  file(COPY ${GAME_DIR}/${sub} DESTINATION ${top})
endforeach()
file(GLOB maps ${MAPS_SOURCE_DIR}/*.txt)
foreach(m ${maps})
  get_filename_component(n ${m} NAME)
  file(COPY ${GAME_DIR}/maps/${n} DESTINATION ${top}/maps)
endforeach()
# The manuals (readme.txt and one per language) and the translations.
file(GLOB manuals ${GAME_DIR}/readme*.txt)
file(COPY ${manuals} DESTINATION ${top})
file(COPY ${GAME_DIR}/locale DESTINATION ${top})
configure_file(${README} ${top}/README.txt @ONLY)
execute_process(COMMAND strip --strip-unneeded ${top}/ferrovox ${top}/ferrovox-sim ${top}/ferrovox-meet
                        ${top}/ferrovox-internet.so
                RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "strip failed")
endif()
file(REMOVE ${OUT_DIR}/${NAME}.tar.gz)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUT_DIR}/${NAME}.tar.gz ${NAME}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "packing ${NAME}.tar.gz failed")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "Release archive: ${OUT_DIR}/${NAME}.tar.gz")
