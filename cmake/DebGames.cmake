# Run by CPack between staging the installation and packing the .deb: Debian
# keeps games in /usr/games, so the programs move there. They find their data
# from their own folder (/usr/games/.. is /usr).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT EXISTS "${root}/usr/bin")
  message(FATAL_ERROR "DebGames: no ${root}/usr/bin to move")
endif()
file(MAKE_DIRECTORY "${root}/usr/games")
foreach(program ferrovox ferrovox-sim ferrovox-meet ferrovox-ladder)
  file(RENAME "${root}/usr/bin/${program}" "${root}/usr/games/${program}")
endforeach()
file(REMOVE_RECURSE "${root}/usr/bin")
# /usr/games is not on every PATH (root's, a desktop session's): the menu
# entry names the program by its full path.
set(entry "${root}/usr/share/applications/org.ferrovox.Ferrovox.desktop")
file(READ "${entry}" text)
string(REPLACE "\nExec=ferrovox\n" "\nExec=/usr/games/ferrovox\n" text "${text}")
file(WRITE "${entry}" "${text}")
# Debian 12 keeps systemd units in /lib/systemd/system, and the service's
# unit names its program by its full path there.
if(EXISTS "${root}/usr/lib/systemd")
  file(MAKE_DIRECTORY "${root}/lib")
  file(RENAME "${root}/usr/lib/systemd" "${root}/lib/systemd")
  file(GLOB rest "${root}/usr/lib/*")
  if(NOT rest)
    file(REMOVE "${root}/usr/lib")
  endif()
endif()
foreach(service ferrovox-meet ferrovox-ladder)
  set(unit "${root}/lib/systemd/system/${service}.service")
  file(READ "${unit}" text)
  string(REPLACE "\nExecStart=${service} " "\nExecStart=/usr/games/${service} " text "${text}")
  file(WRITE "${unit}" "${text}")
endforeach()
