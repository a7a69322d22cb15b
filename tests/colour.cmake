# The colour-vision formulas the player-level colour tests measure with
# (tests/player/colourvision.py), checked against published figures.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME colour_vision_formulas
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/player/check_colourvision.py -v)
  set_tests_properties(colour_vision_formulas PROPERTIES LABELS unit
                       ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
