# Checks on the generated game data (images, sounds, arenas, manual) in the
# game folder. Building the check builds the data first.
add_executable(check_data ${CMAKE_CURRENT_SOURCE_DIR}/data/check_data.cpp)
target_link_libraries(check_data PRIVATE ferrovox_pure PkgConfig::ALLEGRO4 GTest::gtest
  GTest::gtest_main)
target_compile_definitions(check_data PRIVATE ${TEST_DEFINITIONS})
add_dependencies(check_data game_data)
gtest_discover_tests(check_data WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 30 PROPERTIES LABELS data)
