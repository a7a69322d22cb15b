# The simulation soak: whole matches from random key scripts on every shipped
# arena and under extreme tuning, with the game's promises checked after every
# update.
add_executable(sim_soak ${CMAKE_CURRENT_SOURCE_DIR}/soak/sim_soak.cpp)
target_link_libraries(sim_soak PRIVATE ferrovox_shell)
if(TARGET game_data)
  add_dependencies(sim_soak game_data)
endif()
# Under the sanitizers every update costs ten times as much: fewer matches.
if(FERROVOX_SANITIZE)
  set(SOAK_MATCHES 40)
else()
  set(SOAK_MATCHES 200)
endif()
add_test(NAME sim_soak COMMAND sim_soak ${GAME_DIR} --matches ${SOAK_MATCHES} --updates 20000)
set_tests_properties(sim_soak PROPERTIES LABELS soak TIMEOUT 900)
