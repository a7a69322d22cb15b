# Loads every arena of the game folder with the runner and plays the first
# 2000 updates of the golden key script on it with the game's rock images.
cmake_minimum_required(VERSION 3.16)
file(GLOB arenas "${GAME_DIR}/maps/*.txt")
if(NOT arenas)
  message(FATAL_ERROR "no arenas in ${GAME_DIR}/maps (build the game_data target)")
endif()
foreach(a ${arenas})
  execute_process(COMMAND "${SIM}" --arena "${a}" --dump-arena WORKING_DIRECTORY "${GAME_DIR}"
    OUTPUT_VARIABLE dump ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT dump MATCHES "\ngreen [0-9]+ [0-9]+\nred [0-9]+ [0-9]+\n$")
    message(FATAL_ERROR "${a}: dump failed (${rc}): ${err}")
  endif()
  execute_process(COMMAND "${SIM}" --arena "${a}" --script "${SCRIPT}" --updates 2000 --every 500
    WORKING_DIRECTORY "${GAME_DIR}" OUTPUT_VARIABLE run ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT run MATCHES "\nresult over [01] timeup 0 winner -?[01] flawless [01] updates [0-9]+\n$")
    message(FATAL_ERROR "${a}: run failed (${rc}): ${err}\n${run}")
  endif()
  message(STATUS "${a}: ok")
endforeach()
