# The match runner: its key script reader is shared with the simulation's
# unit tests, and the runner itself is tested through its command line.
if(TARGET match_tests)
  target_sources(match_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/sim/KeyScript.cpp)
  target_include_directories(match_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/sim)
endif()
