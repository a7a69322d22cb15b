# Installing the game under a prefix (cmake --install, make install, the
# Debian package): the programs in bin/, the data in share/ferrovox/, and the
# desktop entry, AppStream description, icons and manual pages where a desktop
# and man look for them. The game finds share/ferrovox from its own location,
# so any prefix works. The data files themselves are listed in
# tools/assets/CMakeLists.txt.
set(FERROVOX_APP_ID org.ferrovox.Ferrovox)

install(TARGETS ferrovox ferrovox-sim ferrovox-meet ferrovox-ladder RUNTIME DESTINATION bin)
# The internet duel module, found by the programs from bin/ as
# ../lib/ferrovox/modules (a folder of its own: the package's scripts need no
# ldconfig for a module nobody links against).
install(TARGETS ferrovox_internet LIBRARY DESTINATION lib/ferrovox/modules)
# The meeting service's unit for systemd (it runs the installed ferrovox-meet).
install(FILES ${CMAKE_SOURCE_DIR}/data/ferrovox-meet.service ${CMAKE_SOURCE_DIR}/data/ferrovox-ladder.service
  DESTINATION lib/systemd/system)
# Both with their translations (cmake/Translations.cmake).
install(FILES ${DESKTOP_ENTRY} DESTINATION share/applications)
install(FILES ${METAINFO_FILE} DESTINATION share/metainfo)

# Manual pages, compressed as Debian installs them (-n: no name or time stamp,
# so the output is the same on every build).
set(MAN_OUTPUTS)
foreach(page ferrovox ferrovox-sim ferrovox-meet ferrovox-ladder)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.6.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/${page}.6 > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${page}.6
    COMMENT "Compressing the manual page ${page}(6)")
  list(APPEND MAN_OUTPUTS ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_OUTPUTS})
install(FILES ${MAN_OUTPUTS} DESTINATION share/man/man6)

# The release archive, ferrovox-<version>-linux-<machine>.tar.gz in the build
# folder (make dist).
set(FERROVOX_DIST_NAME ferrovox-${FERROVOX_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${GAME_DIR} -DOUT_DIR=${CMAKE_BINARY_DIR}
          -DNAME=${FERROVOX_DIST_NAME} -DVERSION=${FERROVOX_VERSION}
          -DREADME=${CMAKE_SOURCE_DIR}/data/README.dist.txt
          -DMAPS_SOURCE_DIR=${CMAKE_SOURCE_DIR}/tools/assets/maps
          -P ${CMAKE_SOURCE_DIR}/cmake/Dist.cmake
  DEPENDS ferrovox ferrovox-sim ferrovox-meet ferrovox_internet game_data translations
  COMMENT "Packing the release archive ${FERROVOX_DIST_NAME}.tar.gz"
  VERBATIM)

# The Debian package (make deb): the same installation under /usr, its
# dependencies read from the programs' shared libraries by dpkg-shlibdeps.
set(DOC_OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${DOC_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/changelog > ${DOC_OUTPUT}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog
  COMMENT "Compressing the changelog")
add_custom_target(package_docs ALL DEPENDS ${DOC_OUTPUT})
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${DOC_OUTPUT} DESTINATION share/doc/ferrovox)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrovox)
set(CPACK_PACKAGE_VERSION ${FERROVOX_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ferrovox developers")
set(CPACK_PACKAGE_CONTACT "Ferrovox developers <dev@ferrovox.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tank duel for two players on one keyboard")
set(CPACK_PACKAGE_DESCRIPTION
  "Two tanks, seen from above, fight on an arena of open floor, rubble,\n"
  "breakable rock and solid bedrock. Each player turns the hull and the gun\n"
  "separately, works a drive lever and fires shots that wear the rock down\n"
  "and break the other tank's armour. Includes ferrovox-sim, a headless match\n"
  "runner for tuning, and ferrovox-meet, the meeting service that lets\n"
  "two players behind home routers find each other by a room code (it\n"
  "runs coturn as its relay).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The meeting service starts coturn's turnserver as its relay.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS coturn)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ferrovox.org/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebGames.cmake)
include(CPack)
