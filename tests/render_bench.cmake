# Speed of one complete match frame (tests/bench/render_bench.cpp). Built with
# the project, never run by CTest: run build/render_bench by hand.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(render_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/render_bench.cpp)
  target_include_directories(render_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shell)
  target_link_libraries(render_bench PRIVATE ferrovox_shell benchmark::benchmark)
  target_compile_definitions(render_bench PRIVATE ${TEST_DEFINITIONS})
  set_target_properties(render_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(TARGET game_data)
    add_dependencies(render_bench game_data)
  endif()
endif()
