# The readers' fuzz targets. In every build each target is also linked with a
# small replay driver, and the test suite replays the seed corpora and the
# shipped data through it. With FERROVOX_FUZZ (a clang build, `make fuzz`)
# the targets are built as libFuzzer programs.
set(FUZZ_TARGETS constants arena players manual replay net controls meet meet_stream ladder lan)
set(FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)

set(FUZZ_SHIPPED_constants ${FUZZ_DIR}/corpus/constants)
set(FUZZ_SHIPPED_arena ${GAME_DIR}/maps)
set(FUZZ_SHIPPED_players ${FUZZ_DIR}/corpus/players)
set(FUZZ_SHIPPED_manual ${GAME_DIR}/readme.txt)
set(FUZZ_SHIPPED_replay ${CMAKE_CURRENT_SOURCE_DIR}/golden/bad_replays ${CMAKE_CURRENT_SOURCE_DIR}/golden/match.fvr
  ${CMAKE_CURRENT_SOURCE_DIR}/golden/game.fvr)
set(FUZZ_SHIPPED_net "")
set(FUZZ_SHIPPED_controls ${FUZZ_DIR}/corpus/controls)
set(FUZZ_SHIPPED_meet "")
set(FUZZ_SHIPPED_meet_stream "")
set(FUZZ_SHIPPED_ladder "")
set(FUZZ_SHIPPED_lan "")

# What each target links: the pure floors, or the meeting service's rooms.
foreach(t ${FUZZ_TARGETS})
  set(FUZZ_LIBS_${t} ferrovox_pure)
endforeach()
set(FUZZ_LIBS_meet ferrovox_meet_service)
set(FUZZ_LIBS_meet_stream ferrovox_meet_service)

foreach(t ${FUZZ_TARGETS})
  add_executable(fuzz_replay_${t} ${FUZZ_DIR}/fuzz_${t}.cpp ${FUZZ_DIR}/replay_main.cpp)
  target_link_libraries(fuzz_replay_${t} PRIVATE ${FUZZ_LIBS_${t}})
  if(TARGET game_data)
    add_dependencies(fuzz_replay_${t} game_data)
  endif()
  add_test(NAME fuzz_replay_${t}
    COMMAND fuzz_replay_${t} ${FUZZ_DIR}/corpus/${t} ${FUZZ_SHIPPED_${t}})
  set_tests_properties(fuzz_replay_${t} PROPERTIES LABELS fuzz TIMEOUT 300)

  if(FERROVOX_FUZZ)
    add_executable(fuzz_${t} ${FUZZ_DIR}/fuzz_${t}.cpp)
    target_link_libraries(fuzz_${t} PRIVATE ${FUZZ_LIBS_${t}})
    target_link_options(fuzz_${t} PRIVATE -fsanitize=fuzzer)
  endif()
endforeach()
