# The catalogues are complete and agree with the sources:
# - po/ferrovox.pot is what xgettext makes of the sources now (a text added or
#   changed in the code without making the template again fails here);
# - every catalogue in po/LINGUAS holds exactly the template's messages
#   (msgcmp both ways), each translated: msgfmt --check --statistics names
#   no fuzzy and no untranslated message;
# - every language has its manual (tools/assets/manual.<code>.txt) with as
#   many chapters as the English one.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=... -DMSGFMT=... -P check_catalogues.cmake
find_program(MSGCMP msgcmp REQUIRED)
set(template ${SOURCE_DIR}/po/ferrovox.pot)
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DOUTPUT=${WORK_DIR}/ferrovox.pot
                        -DVERSION=${VERSION} -P ${SOURCE_DIR}/cmake/PoTemplate.cmake
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the template could not be made from the sources")
endif()

# The two templates without the line that holds the time they were made.
function(template_text path out)
  file(READ ${path} text)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
template_text(${template} kept)
template_text(${WORK_DIR}/ferrovox.pot fresh)
set(failures "")
if(NOT kept STREQUAL fresh)
  execute_process(COMMAND diff -u ${template} ${WORK_DIR}/ferrovox.pot OUTPUT_VARIABLE difference)
  message("${difference}")
  string(APPEND failures "po/ferrovox.pot is not what the sources make: run "
         "'cmake --build build --target po-update' and translate what it marks\n")
endif()

# A chapter's heading stands between two lines of "=".
function(chapters path out)
  file(STRINGS ${path} rules REGEX "^ ?==========+$")
  list(LENGTH rules n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()
chapters(${SOURCE_DIR}/tools/assets/manual.txt english_rules)

file(STRINGS ${SOURCE_DIR}/po/LINGUAS languages REGEX "^[^#]")
foreach(lang ${languages})
  set(manual ${SOURCE_DIR}/tools/assets/manual.${lang}.txt)
  if(NOT EXISTS ${manual})
    string(APPEND failures "tools/assets/manual.${lang}.txt is missing\n")
  else()
    chapters(${manual} rules)
    if(NOT rules EQUAL english_rules)
      string(APPEND failures "tools/assets/manual.${lang}.txt has ${rules} chapter rules, "
             "the English manual ${english_rules}\n")
    endif()
  endif()
  set(po ${SOURCE_DIR}/po/${lang}.po)
  execute_process(COMMAND ${MSGFMT} --check --statistics --output-file=/dev/null ${po}
                  RESULT_VARIABLE checked OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}${err}" statistics)
  message("${lang}: ${statistics}")
  if(NOT checked EQUAL 0)
    string(APPEND failures "po/${lang}.po: msgfmt --check refuses it\n")
  elseif(NOT statistics MATCHES "^[0-9]+ translated messages?\\.$")
    string(APPEND failures "po/${lang}.po: not every message is translated (${statistics})\n")
  endif()
  # Every message of the template is in the catalogue, and nothing else.
  execute_process(COMMAND ${MSGCMP} ${po} ${WORK_DIR}/ferrovox.pot
                  RESULT_VARIABLE covers ERROR_VARIABLE why)
  if(NOT covers EQUAL 0)
    string(APPEND failures "po/${lang}.po lacks messages of the sources:\n${why}")
  endif()
  execute_process(COMMAND ${MSGCMP} --use-untranslated ${WORK_DIR}/ferrovox.pot ${po}
                  RESULT_VARIABLE only ERROR_VARIABLE why)
  if(NOT only EQUAL 0)
    string(APPEND failures "po/${lang}.po holds messages the sources no longer have:\n${why}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
