# The ladder service as players and an operator meet it: runners behind home
# routers in network namespaces, the meeting service and the ladder, the
# database in SQLite or in a real PostgreSQL server the test starts and
# removes (tests/ladder/run_ladder.py says what is shown). Root, namespaces,
# nftables, coturn and (for the second) PostgreSQL's server are needed;
# without them the tests are skipped with the reason.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  return()
endif()
foreach(database sqlite postgresql)
  add_test(NAME ladder_service_${database}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/ladder/run_ladder.py
      --sim ${GAME_DIR}/ferrovox-sim --game-dir ${GAME_DIR} --meet $<TARGET_FILE:ferrovox-meet>
      --ladder $<TARGET_FILE:ferrovox-ladder> --database ${database})
  set_tests_properties(ladder_service_${database} PROPERTIES LABELS net TIMEOUT 400
    SKIP_RETURN_CODE 77)
endforeach()
