# The game's translations (GNU gettext): one catalogue per language in po/
# (po/LINGUAS lists them), built to locale/<code>/LC_MESSAGES/ferrovox.mo in
# the game folder, where a portable game finds them, and installed to
# share/locale/<code>/LC_MESSAGES/. The desktop entry and the AppStream file
# take their translations from the same catalogues. Every build checks that
# the font draws every letter of every catalogue and translated manual.
#
#   cmake --build build --target pot        the template po/ferrovox.pot again
#   cmake --build build --target po-update  the template, merged into every .po
find_program(MSGFMT msgfmt)
find_program(MSGMERGE msgmerge)
if(NOT MSGFMT)
  message(FATAL_ERROR "msgfmt is missing: install gettext (scripts/install-deps.sh run)")
endif()

set(PO_DIR ${CMAKE_SOURCE_DIR}/po)
file(STRINGS ${PO_DIR}/LINGUAS FERROVOX_LANGUAGES REGEX "^[^#]")
set(FERROVOX_CATALOGUES)
set(MO_OUTPUTS)
foreach(lang ${FERROVOX_LANGUAGES})
  set(po ${PO_DIR}/${lang}.po)
  set(mo ${GAME_DIR}/locale/${lang}/LC_MESSAGES/ferrovox.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check --output-file=${mo} ${po}
    DEPENDS ${po}
    COMMENT "Building the ${lang} catalogue")
  list(APPEND FERROVOX_CATALOGUES ${po})
  list(APPEND MO_OUTPUTS ${mo})
  install(FILES ${mo} DESTINATION share/locale/${lang}/LC_MESSAGES)
endforeach()

# The desktop entry and the AppStream file with every language's name,
# summary and description.
set(DATA_OUT ${CMAKE_BINARY_DIR}/data)
set(DESKTOP_ENTRY ${DATA_OUT}/org.ferrovox.Ferrovox.desktop)
set(METAINFO_FILE ${DATA_OUT}/org.ferrovox.Ferrovox.metainfo.xml)
add_custom_command(OUTPUT ${DESKTOP_ENTRY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DATA_OUT}
  COMMAND ${MSGFMT} --desktop --template=${CMAKE_SOURCE_DIR}/data/org.ferrovox.Ferrovox.desktop
          -d ${PO_DIR} --output-file=${DESKTOP_ENTRY}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/org.ferrovox.Ferrovox.desktop ${FERROVOX_CATALOGUES}
          ${PO_DIR}/LINGUAS
  COMMENT "Translating the desktop entry")
add_custom_command(OUTPUT ${METAINFO_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DATA_OUT}
  COMMAND ${MSGFMT} --xml --template=${CMAKE_SOURCE_DIR}/data/org.ferrovox.Ferrovox.metainfo.xml
          -d ${PO_DIR} --output-file=${METAINFO_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/org.ferrovox.Ferrovox.metainfo.xml ${FERROVOX_CATALOGUES}
          ${PO_DIR}/LINGUAS
  COMMENT "Translating the AppStream file")

add_custom_target(translations ALL DEPENDS ${MO_OUTPUTS} ${DESKTOP_ENTRY} ${METAINFO_FILE})

# The template from the sources, and the template merged into the catalogues
# (a changed text becomes fuzzy, a new one untranslated, until a translator
# sees to it: the tests fail until then).
add_custom_target(pot
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${PO_DIR}/ferrovox.pot
          -DVERSION=${FERROVOX_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/PoTemplate.cmake
  COMMENT "Making po/ferrovox.pot from the sources")
set(PO_UPDATE_COMMANDS)
foreach(po ${FERROVOX_CATALOGUES})
  list(APPEND PO_UPDATE_COMMANDS COMMAND ${MSGMERGE} --quiet --update --backup=none ${po}
       ${PO_DIR}/ferrovox.pot)
endforeach()
add_custom_target(po-update ${PO_UPDATE_COMMANDS} DEPENDS pot
  COMMENT "Merging po/ferrovox.pot into every catalogue")

# Every letter of every catalogue and manual is one the font draws (tools/assets/text/check_letters.cpp); a stamp marks the check done.
get_property(TRANSLATED_MANUALS GLOBAL PROPERTY FERROVOX_TRANSLATED_MANUALS)
set(LETTERS_STAMP ${CMAKE_BINARY_DIR}/letters-checked.stamp)
add_custom_command(OUTPUT ${LETTERS_STAMP}
  COMMAND check_letters ${LETTERS_STAMP} ${FERROVOX_CATALOGUES}
          ${CMAKE_SOURCE_DIR}/tools/assets/manual.txt ${TRANSLATED_MANUALS}
  DEPENDS check_letters ${FERROVOX_CATALOGUES} ${CMAKE_SOURCE_DIR}/tools/assets/manual.txt
          ${TRANSLATED_MANUALS}
  COMMENT "Checking that the font draws every letter of the translations")
add_custom_target(letters_checked ALL DEPENDS ${LETTERS_STAMP})
