# The meeting service as a person running one meets it: ferrovox-meet on
# loopback starting its relay (coturn's turnserver), real clients, real
# signals (tests/meet/run_meet.py). Needs turnserver and openssl
# (scripts/install-deps.sh test installs coturn and openssl).
find_package(Python3 COMPONENTS Interpreter)
find_program(TURNSERVER turnserver PATHS /usr/bin /usr/sbin)
if(NOT Python3_Interpreter_FOUND OR NOT TURNSERVER)
  message(STATUS "Python 3 or turnserver not found: the meeting service tests are not registered")
  return()
endif()
foreach(case serve flood newcomers quota relay_dies expiry operators sigkill restart tcp)
  add_test(NAME meet_service_${case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/meet/run_meet.py
      --meet ${GAME_DIR}/ferrovox-meet ${case})
  set_tests_properties(meet_service_${case} PROPERTIES LABELS net TIMEOUT 60)
endforeach()
# The service restarted between a room's creation and its join, host and guest
# each behind a router of the kernel's own NAT in network namespaces the test
# makes and removes itself (root only; skipped with the reason elsewhere).
add_test(NAME meet_routers_restart
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/meet/run_meet_routers.py
    --meet ${GAME_DIR}/ferrovox-meet restart)
set_tests_properties(meet_routers_restart PROPERTIES LABELS net TIMEOUT 120 SKIP_RETURN_CODE 77)
