# Network matches between two real runners on loopback (127.0.0.1 only):
# directly, and through the test relay (tests/net/relay.py) that delays,
# jitters, loses, doubles and reorders datagrams. Each test plays one match in
# real time and checks that host and guest print the same hash lines and the
# same result line.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(STATUS "Python 3 not found: the network match tests are not registered")
  return()
endif()

set(NET_DUEL ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/net/run_duel.py
  --sim ${GAME_DIR}/ferrovox-sim --game-dir ${GAME_DIR})

add_test(NAME net_duel_direct COMMAND ${NET_DUEL} --arena maps/crossfire.txt --updates 300)
set_tests_properties(net_duel_direct PROPERTIES LABELS net TIMEOUT 120)

# Through the relay: 0, 50, 100 and 150 ms round trip, each with up to 20 ms
# jitter each way, 3 % lost, 1 % doubled and 3 % held back 40 to 80 ms more
# (so later datagrams overtake them), on three arenas.
foreach(arena crossfire quarry rock_maze)
  foreach(rtt 0 50 100 150)
    add_test(NAME net_duel_relay_${arena}_${rtt}
      COMMAND ${NET_DUEL} --arena maps/${arena}.txt --updates 450 --rtt ${rtt} --jitter 20
        --loss 0.03 --dup 0.01 --reorder 0.03 --seed ${rtt})
    set_tests_properties(net_duel_relay_${arena}_${rtt} PROPERTIES LABELS net TIMEOUT 120)
  endforeach()
endforeach()

# Computer drivers on both sides (an Ace hosting, a Veteran joining), each
# driver deciding on its own world, predictions and all: the same relay faults
# at 0 and 150 ms round trip on the three arenas. Both sides record, and both
# replays must play back the match's own hash and result lines.
foreach(arena crossfire quarry rock_maze)
  foreach(rtt 0 150)
    add_test(NAME net_duel_ai_relay_${arena}_${rtt}
      COMMAND ${NET_DUEL} --arena maps/${arena}.txt --updates 360 --rtt ${rtt} --jitter 20
        --loss 0.03 --dup 0.01 --reorder 0.03 --seed ${rtt} --green-ai ace --red-ai veteran
        --ai-seed 7 --record)
    set_tests_properties(net_duel_ai_relay_${arena}_${rtt} PROPERTIES LABELS net TIMEOUT 120)
  endforeach()
endforeach()

# The faults, one real case each (tests/net/run_faults.py says what each shows).
foreach(fault guest_killed closed_port third_joiner version_mismatch junk_packets raw_datagrams
    hash_mismatch half_open_4 half_open_40 bad_ack)
  add_test(NAME net_fault_${fault}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/net/run_faults.py
      --sim ${GAME_DIR}/ferrovox-sim --game-dir ${GAME_DIR} ${fault})
  set_tests_properties(net_fault_${fault} PROPERTIES LABELS net TIMEOUT 120)
endforeach()

# Two runners meeting through a meeting service, each in a home behind a router
# made of the kernel's own NAT, in network namespaces the test makes and
# removes itself (tests/net/run_routers.py says what each case shows). They
# need root, namespaces, nftables and coturn; without them they are skipped
# with the reason.
# The faults that happen during a match share the direct match (a second
# guest refused, a stranger's datagrams, the meeting service stopped), and the
# payload is measured on the relayed one; the home without UDP also has its
# relay restarted mid-match (the new path over TLS, the meeting over TCP).
foreach(case direct+second_guest+stranger+meet_stopped relayed+measure+renewed mixed+path_gone same_router
    unknown_code expired_code relay_stopped no_service relay_udp_blocked
    no_udp+second_guest+relay_restarted public_lans nothing_through meet_restarted relay_restarted)
  string(REGEX REPLACE "\\+.*" "" name ${case})
  add_test(NAME net_routers_${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/net/run_routers.py
      --sim ${GAME_DIR}/ferrovox-sim --game-dir ${GAME_DIR} --meet $<TARGET_FILE:ferrovox-meet> ${case})
  set_tests_properties(net_routers_${name} PROPERTIES LABELS net TIMEOUT 120
    SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endforeach()

# One datagram in ten lost each way at one home: twenty starts in a row, at
# least nineteen connecting and played out, every match's lines agreeing.
add_test(NAME net_routers_lossy
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/net/run_routers.py
    --sim ${GAME_DIR}/ferrovox-sim --game-dir ${GAME_DIR} --meet $<TARGET_FILE:ferrovox-meet>
    --updates 90 --starts 20 lossy)
set_tests_properties(net_routers_lossy PROPERTIES LABELS net TIMEOUT 600
  SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)

# The network's messages in the player's language read the game's catalogues.
add_dependencies(net_tests translations)
