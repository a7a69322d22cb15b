# Player-level tests: the real game under its own Xvfb, driven with real key
# presses (tests/player/harness.py). Every tests/player/test_*.py file is one
# CTest test, labelled "player". They need Xvfb, xdotool and libX11; without
# them they fail with a message saying what to install (`make test` installs
# them), they are never skipped.
find_package(Python3 COMPONENTS Interpreter)

set(PLAYER_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/player)

# The floor for the idle-menu measurement (tests/player/measure_menu.py).
add_executable(bare_window ${PLAYER_TEST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE PkgConfig::ALLEGRO4)
# Texts drawn with the game's own text path, to compare the screen with.
add_executable(draw_text ${PLAYER_TEST_DIR}/draw_text.cpp)
target_link_libraries(draw_text PRIVATE ferrovox_view)
# Every line of text found on a screenshot and its contrast with its ring.
add_executable(text_contrast ${PLAYER_TEST_DIR}/text_contrast.cpp)

# CTest runs no build: this first test brings the game folder up to date, and
# every player-level test waits for it.
set(PLAYER_TARGETS ferrovox ferrovox-sim bare_window draw_text text_contrast man_pages translations)
foreach(t game_data icons)
  if(TARGET ${t})
    list(APPEND PLAYER_TARGETS ${t})
  endif()
endforeach()
add_test(NAME player_build_game
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${PLAYER_TARGETS})
set_tests_properties(player_build_game PROPERTIES LABELS player TIMEOUT 900
                     FIXTURES_SETUP player_game RESOURCE_LOCK player_build)

file(GLOB PLAYER_TESTS CONFIGURE_DEPENDS ${PLAYER_TEST_DIR}/test_*.py)
foreach(t ${PLAYER_TESTS})
  get_filename_component(n ${t} NAME_WE)
  if(Python3_Interpreter_FOUND)
    add_test(NAME player_${n} COMMAND ${Python3_EXECUTABLE} -u ${t} -v
             WORKING_DIRECTORY ${PLAYER_TEST_DIR})
  else()
    add_test(NAME player_${n} COMMAND sh -c
             "echo 'python3 is missing: install it (make test-deps) to run ${n}'; exit 1")
  endif()
  set_tests_properties(player_${n} PROPERTIES
    LABELS player
    TIMEOUT 600
    FIXTURES_REQUIRED player_game
    ENVIRONMENT "FERROVOX_GAME_DIR=${GAME_DIR};FERROVOX_BUILD_DIR=${CMAKE_BINARY_DIR};FERROVOX_BARE_WINDOW=$<TARGET_FILE:bare_window>;FERROVOX_DRAW_TEXT=$<TARGET_FILE:draw_text>;FERROVOX_TEXT_CONTRAST=$<TARGET_FILE:text_contrast>;PYTHONDONTWRITEBYTECODE=1")
endforeach()

# Longer runs that are not part of the default test run:
#   ctest -L soak   (after configuring with -DFERROVOX_SOAK=ON)
option(FERROVOX_SOAK "Register the long player-level soak runs" OFF)
if(FERROVOX_SOAK AND Python3_Interpreter_FOUND)
  file(GLOB PLAYER_SOAKS CONFIGURE_DEPENDS ${PLAYER_TEST_DIR}/soak_*.py)
  foreach(t ${PLAYER_SOAKS})
    get_filename_component(n ${t} NAME_WE)
    add_test(NAME player_${n} COMMAND ${Python3_EXECUTABLE} -u ${t}
             WORKING_DIRECTORY ${PLAYER_TEST_DIR})
    set_tests_properties(player_${n} PROPERTIES LABELS soak TIMEOUT 1800
      FIXTURES_REQUIRED player_game
      ENVIRONMENT "FERROVOX_GAME_DIR=${GAME_DIR};PYTHONDONTWRITEBYTECODE=1")
  endforeach()
endif()

# The release archive is packed from the game folder: not while it is rebuilt.
# The Debian package likewise, and dpkg works on one package at a time.
foreach(t player_test_dist player_test_deb)
  if(TEST ${t})
    set_tests_properties(${t} PROPERTIES RESOURCE_LOCK player_build)
  endif()
endforeach()
