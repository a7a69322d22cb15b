# Makes the catalogues' template from the sources: every text given to tr,
# trc, trn, N_ or NC_ in src/, and the desktop entry's and the AppStream file's
# texts (each file read by the rules for its kind). References name the
# file, not the line, so the template changes only when a text does.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P PoTemplate.cmake
find_program(XGETTEXT xgettext REQUIRED)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
list(APPEND sources data/org.ferrovox.Ferrovox.desktop data/org.ferrovox.Ferrovox.metainfo.xml)
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --keyword=tr --keyword=trc:1c,2 --keyword=trn:1,2
          --keyword=N_ --keyword=NC_:1c,2 --add-comments=Translators: --add-location=file --force-po
          --package-name=Ferrovox --package-version=${VERSION}
          "--copyright-holder=The Ferrovox developers" --msgid-bugs-address=dev@ferrovox.org
          --output=${OUTPUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext could not make the template")
endif()
