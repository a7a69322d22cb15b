# The one-way layout of src/ (Allegro only in the shell), and a check that the
# layout check itself fails on a pure file that includes Allegro.
add_test(NAME layout_one_way
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -DTOOLS=${CMAKE_SOURCE_DIR}/tools/sim
          -P ${CMAKE_CURRENT_SOURCE_DIR}/layout/check_layout.cmake)
set_tests_properties(layout_one_way PROPERTIES LABELS unit)

add_test(NAME layout_check_catches_allegro
  COMMAND ${CMAKE_COMMAND} -DCHECK=${CMAKE_CURRENT_SOURCE_DIR}/layout/check_layout.cmake
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layout_fixture
          -P ${CMAKE_CURRENT_SOURCE_DIR}/layout/check_fixture.cmake)
set_tests_properties(layout_check_catches_allegro PROPERTIES LABELS unit)

# The rule that every source folder has its unit test folder, and that every
# test folder is built, fails on trees that break it.
add_test(NAME layout_unit_folders_checked
  COMMAND ${CMAKE_COMMAND} -DCHECK=${CMAKE_CURRENT_SOURCE_DIR}/layout/unit_folders.cmake
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/unit_folders_fixture
          -P ${CMAKE_CURRENT_SOURCE_DIR}/layout/unit_folders_fixture.cmake)
set_tests_properties(layout_unit_folders_checked PROPERTIES LABELS unit)

# The sources keep the checked-in format (where clang-format is there).
find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
if(CLANG_FORMAT)
  add_test(NAME layout_sources_formatted
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DCLANG_FORMAT=${CLANG_FORMAT}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/layout/check_format.cmake)
  set_tests_properties(layout_sources_formatted PROPERTIES LABELS unit)
endif()
