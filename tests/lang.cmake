# The translations: the template up to date with the sources, every catalogue
# complete and well formed, the letter check's own verdicts, and the small
# catalogues the unit tests of tr() read.

# The unit tests' catalogues (tests/unit/core/catalogues), built as the
# game's are.
set(TEST_LOCALE_DIR ${CMAKE_CURRENT_BINARY_DIR}/test-locale)
set(TEST_MO_OUTPUTS)
foreach(lang de pl)
  set(mo ${TEST_LOCALE_DIR}/${lang}/LC_MESSAGES/ferrovox.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TEST_LOCALE_DIR}/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check --output-file=${mo}
            ${CMAKE_CURRENT_SOURCE_DIR}/unit/core/catalogues/${lang}.po
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/core/catalogues/${lang}.po
    COMMENT "Building the ${lang} test catalogue")
  list(APPEND TEST_MO_OUTPUTS ${mo})
endforeach()
add_custom_target(test_catalogues ALL DEPENDS ${TEST_MO_OUTPUTS})
add_dependencies(core_tests test_catalogues)
target_compile_definitions(core_tests PRIVATE FERROVOX_TEST_LOCALE_DIR="${TEST_LOCALE_DIR}")
# The text-fit table reads the game's own catalogues.
add_dependencies(screens_tests translations)
target_compile_definitions(screens_tests PRIVATE FERROVOX_LOCALE_DIR="${GAME_DIR}/locale")

# po/ferrovox.pot is what xgettext makes of the sources now, and every
# catalogue has every message of it translated (none fuzzy, none missing,
# none left over), with placeholders and plurals that msgfmt --check accepts.
add_test(NAME lang_catalogues
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/po-check
          -DVERSION=${FERROVOX_VERSION} -DMSGFMT=${MSGFMT}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/lang/check_catalogues.cmake)
set_tests_properties(lang_catalogues PROPERTIES LABELS lang)

# The letter check refuses what the font cannot draw and passes what it can.
foreach(case good bad_quotes bad_bytes)
  add_test(NAME lang_letters_${case}
    COMMAND check_letters ${CMAKE_CURRENT_BINARY_DIR}/letters-${case}.stamp
            ${CMAKE_CURRENT_SOURCE_DIR}/lang/letters_${case}.txt)
  set_tests_properties(lang_letters_${case} PROPERTIES LABELS lang)
endforeach()
set_tests_properties(lang_letters_bad_quotes PROPERTIES
  PASS_REGULAR_EXPRESSION "letters_bad_quotes.txt:2: the font has no letter U\\+201E.*letters_bad_quotes.txt:3: the font has no letter U\\+2026")
set_tests_properties(lang_letters_bad_bytes PROPERTIES
  PASS_REGULAR_EXPRESSION "letters_bad_bytes.txt: not UTF-8 throughout")
# The Options screen's own measure of its labels and messages, in every
# language.
add_dependencies(options_tests translations)
target_compile_definitions(options_tests PRIVATE FERROVOX_LOCALE_DIR="${GAME_DIR}/locale")
# The ladder's failures shown in every language.
add_dependencies(ladder_tests translations)
target_compile_definitions(ladder_tests PRIVATE FERROVOX_LOCALE_DIR="${GAME_DIR}/locale")
