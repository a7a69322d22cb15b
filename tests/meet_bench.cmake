# How many rooms one meeting service instance handles on one core
# (tests/bench/meet_bench.cpp, its handler alone) and the end-to-end load over
# loopback (tests/bench/meet_load.cpp against a running ferrovox-meet). Built
# with the project, never run by CTest: see docs/network.md.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(meet_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/meet_bench.cpp)
  target_link_libraries(meet_bench PRIVATE ferrovox_meet_service benchmark::benchmark)
  set_target_properties(meet_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
add_executable(meet_load ${CMAKE_CURRENT_SOURCE_DIR}/bench/meet_load.cpp)
target_link_libraries(meet_load PRIVATE ferrovox_meet)
set_target_properties(meet_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
