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

# A long sitting in one process: match after match against a computer
# opponent through the game's own screens and session code on the scripted
# platform; resident memory, the heap and the file descriptors must hold
# still from the tenth match on. The 500-match run is a tool run
# (docs/reliability.md): session_soak GAME_DIR --matches 500 --check-from 10.
add_executable(session_soak ${CMAKE_CURRENT_SOURCE_DIR}/soak/session_soak.cpp)
target_include_directories(session_soak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shell)
target_link_libraries(session_soak PRIVATE ferrovox_shell ferrovox_test_support)
target_compile_definitions(session_soak PRIVATE ${TEST_DEFINITIONS})
if(TARGET game_data)
  add_dependencies(session_soak game_data)
endif()
# Under the sanitizers the allocator keeps what is freed (and every match
# costs ten times as much): the sitting is measured in the optimised build.
if(NOT FERROVOX_SANITIZE)
  add_test(NAME session_soak COMMAND session_soak ${GAME_DIR} --matches 40 --check-from 20
    --rss-slack 256 --heap-slack 16384)
  set_tests_properties(session_soak PROPERTIES LABELS soak TIMEOUT 600)
endif()
