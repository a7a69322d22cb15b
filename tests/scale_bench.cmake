# Speed of showing one frame scaled (tests/bench/scale_bench.cpp). Built with
# the project, never run by CTest: run build/scale_bench by hand.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(scale_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/scale_bench.cpp)
  target_include_directories(scale_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shell)
  target_link_libraries(scale_bench PRIVATE ferrovox_shell benchmark::benchmark)
  target_compile_definitions(scale_bench PRIVATE ${TEST_DEFINITIONS})
  set_target_properties(scale_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(TARGET game_data)
    add_dependencies(scale_bench game_data)
  endif()
endif()
