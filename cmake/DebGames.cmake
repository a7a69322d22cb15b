# Run by CPack between staging the installation and packing the .deb: Debian
# keeps games in /usr/games, so the programs move there. They find their data
# from their own folder (/usr/games/.. is /usr).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT EXISTS "${root}/usr/bin")
  message(FATAL_ERROR "DebGames: no ${root}/usr/bin to move")
endif()
file(MAKE_DIRECTORY "${root}/usr/games")
foreach(program ferrovox ferrovox-sim)
  file(RENAME "${root}/usr/bin/${program}" "${root}/usr/games/${program}")
endforeach()
file(REMOVE_RECURSE "${root}/usr/bin")
# /usr/games is not on every PATH (root's, a desktop session's): the menu
# entry names the program by its full path.
set(entry "${root}/usr/share/applications/org.ferrovox.Ferrovox.desktop")
file(READ "${entry}" text)
string(REPLACE "\nExec=ferrovox\n" "\nExec=/usr/games/ferrovox\n" text "${text}")
file(WRITE "${entry}" "${text}")
