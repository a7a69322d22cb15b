# The ladder's load over loopback (tests/bench/ladder_load.cpp against a
# running ferrovox-ladder; tests/bench/ladder_load.py starts one pinned to a
# core and runs it). Built with the project, never run by CTest: see
# docs/network.md.
add_executable(ladder_load ${CMAKE_CURRENT_SOURCE_DIR}/bench/ladder_load.cpp)
target_link_libraries(ladder_load PRIVATE ferrovox_pure)
set_target_properties(ladder_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
