# The unit test folders: tests/unit/NAME holds the tests of src/NAME. Both
# trees are listed and must match: a test folder without its source folder, a
# source folder below the shell without tests, a stray file, or a folder with
# no test source stops with a message instead of being passed over.
#   include() it and call ferrovox_unit_folders(SRC UNIT OUT), or run it as a
#   script: cmake -DSRC=... -DUNIT=... -P unit_folders.cmake
function(ferrovox_unit_folders src unit out)
  file(GLOB source_dirs LIST_DIRECTORIES true RELATIVE ${src} ${src}/*)
  file(GLOB unit_dirs LIST_DIRECTORIES true RELATIVE ${unit} ${unit}/*)
  foreach(sub ${source_dirs})
    if(IS_DIRECTORY ${src}/${sub} AND NOT sub STREQUAL "shell" AND NOT IS_DIRECTORY ${unit}/${sub})
      message(FATAL_ERROR "src/${sub} has no tests: add tests/unit/${sub}")
    endif()
  endforeach()
  set(found "")
  foreach(sub ${unit_dirs})
    if(NOT IS_DIRECTORY ${unit}/${sub})
      message(FATAL_ERROR "tests/unit/${sub} is not a folder: unit tests go in tests/unit/<source folder>/")
    endif()
    if(NOT IS_DIRECTORY ${src}/${sub})
      message(FATAL_ERROR "tests/unit/${sub} has no source folder src/${sub}")
    endif()
    file(GLOB sources ${unit}/${sub}/*.cpp)
    if(NOT sources)
      message(FATAL_ERROR "tests/unit/${sub} holds no test source (*.cpp)")
    endif()
    list(APPEND found ${sub})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ferrovox_unit_folders(${SRC} ${UNIT} folders)
  message(STATUS "unit test folders: ${folders}")
endif()
