# The match runner, tested through its command line, including the golden run
# that shows any change to the simulation; its key script reader has unit tests
# of its own.
add_executable(sim_key_script_tests ${CMAKE_SOURCE_DIR}/tools/sim/tests/KeyScriptTest.cpp)
target_link_libraries(sim_key_script_tests PRIVATE ferrovox_test_support GTest::gtest_main)
gtest_discover_tests(sim_key_script_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 30 PROPERTIES LABELS unit)

set(SIM ${GAME_DIR}/ferrovox-sim)
set(GOLDEN ${CMAKE_CURRENT_SOURCE_DIR}/golden)
set(RUN_SIM ${CMAKE_COMMAND} -DSIM=${SIM} -DWORKDIR=${GAME_DIR})

function(sim_test name)
  add_test(NAME ${name} COMMAND ${RUN_SIM} ${ARGN} -P ${GOLDEN}/run_sim.cmake)
  set_tests_properties(${name} PROPERTIES LABELS sim)
endfunction()

sim_test(sim_help "-DARGS=--help" "-DSTDOUT_REGEX=--dump-arena.*--replay FILE.*--gif OUT.gif.*UPDATE KEY down.up.*writes no file unless")
sim_test(sim_bad_option "-DARGS=--arena" -DRC=2 "-DSTDERR_REGEX=--arena needs a file")
sim_test(sim_constants_defaults "-DARGS=--constants"
  "-DSTDOUT_REGEX=^preferFullscreen = 0\n.*acceleration = 0.072500\n.*bodyRotationSpeed = 1.250000\n$")
sim_test(sim_constants_from_file "-DARGS=--constants|--config|${GOLDEN}/tuning.cfg"
  -DEXPECTED=${GOLDEN}/tuning.expected)
sim_test(sim_dump_arena "-DARGS=--arena|${GOLDEN}/arena.txt|--dump-arena"
  -DEXPECTED=${GOLDEN}/arena.dump)
sim_test(sim_missing_arena "-DARGS=--arena|${GOLDEN}/no-such-arena.txt|--dump-arena" -DRC=1
  "-DSTDERR_REGEX=cannot load the arena")
sim_test(sim_arena_without_red_start
  "-DARGS=--arena|${GOLDEN}/no_red_start.txt|--gfx|${GOLDEN}/gfx" -DRC=1
  "-DSTDERR_REGEX=missing a tank start position")
sim_test(sim_bad_script_line
  "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--script|${GOLDEN}/bad.script"
  -DRC=2 "-DSTDERR_REGEX=bad.script:4: .*sideways")
sim_test(sim_missing_rock_images "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/none"
  -DRC=1 "-DSTDERR_REGEX=cannot load the rock image")
# A short run with sparse lines; ESC released ends it early.
sim_test(sim_every_and_escape
  "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--script|${GOLDEN}/escape.script|--every|100"
  "-DSTDOUT_REGEX=^tick 0 left 9000 [^\n]*\ntick 100 left 8900 [^\n]*\ntick 200 [^\n]*\ntick 250 left 8750 [^\n]*\nresult over 0 timeup 0 winner -1 flawless 0 updates 251\n$")
# --tiles: the first shot that wears rock down (cell 9,5 from kind 5 to 4 in
# update 775 of the golden match) is printed before that update's tick line.
sim_test(sim_tiles_worn_down
  "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--script|${GOLDEN}/match.script|--every|1|--tiles|--updates|776"
  "-DSTDOUT_REGEX=\ntick 774 [^\n]*\ntile 775 9 5 4\ntick 775 [^\n]*\nresult ")
# The runner writes nothing, not even in an empty folder.
sim_test(sim_writes_no_file "-DARGS=--constants|--config|constants.cfg"
  -DEMPTY_WORKDIR=1 -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/sim-empty)
# The golden run: a whole match with every update and every sound call.
sim_test(sim_golden_match
  "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--script|${GOLDEN}/match.script|--every|1|--events"
  -DEXPECTED=${GOLDEN}/match.golden.gz)
# The state hash every 300 updates of the golden match: the same in every
# build the tests run in, and in a Debug and a Release build made for the check.
sim_test(sim_golden_hashes
  "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--script|${GOLDEN}/match.script|--every|300|--hash-every|300"
  -DEXPECTED=${GOLDEN}/match.hashes)
sim_test(sim_bad_hash_every "-DARGS=--arena|${GOLDEN}/arena.txt|--hash-every|0" -DRC=2
  "-DSTDERR_REGEX=--hash-every needs a whole number from 1")
if(NOT FERROVOX_SANITIZE)
  add_test(NAME sim_hashes_across_builds
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/hash-builds
      -DGOLDEN=${GOLDEN} -P ${GOLDEN}/hashes_across_builds.cmake)
  set_tests_properties(sim_hashes_across_builds PROPERTIES LABELS sim TIMEOUT 900 RUN_SERIAL TRUE)
endif()

# Computer opponents in the runner: levels in any case, a bad level refused,
# one seed one match, and the Ace against a tank that never moves.
sim_test(sim_ai_bad_level "-DARGS=--arena|${GOLDEN}/arena.txt|--red-ai|expert" -DRC=2
  "-DSTDERR_REGEX=--red-ai needs a level: rookie, veteran, ace or master")
sim_test(sim_ai_missing_level "-DARGS=--arena|${GOLDEN}/arena.txt|--green-ai" -DRC=2
  "-DSTDERR_REGEX=--green-ai needs a level")
sim_test(sim_ai_bad_seed "-DARGS=--arena|${GOLDEN}/arena.txt|--ai-seed|-3" -DRC=2
  "-DSTDERR_REGEX=--ai-seed needs a whole number")
# Over the network a side drives only its own tank, by script or computer.
sim_test(sim_ai_net_host_red
  "-DARGS=--net-host|27531|--arena|${GOLDEN}/arena.txt|--red-ai|ace" -DRC=2
  "-DSTDERR_REGEX=--net-host drives the green tank: --red-ai belongs to the guest")
sim_test(sim_ai_net_guest_green "-DARGS=--net-join|127.0.0.1:27531|--green-ai|ace" -DRC=2
  "-DSTDERR_REGEX=--net-join drives the red tank: --green-ai belongs to the host")
sim_test(sim_ai_net_script_and_ai
  "-DARGS=--net-join|127.0.0.1:27531|--red-ai|rookie|--script|${GOLDEN}/match.script" -DRC=2
  "-DSTDERR_REGEX=driven by --script or by its computer driver, not both")
sim_test(sim_ai_match
  "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--green-ai|ACE|--red-ai|Rookie|--ai-seed|4|--every|100000"
  "-DSTDOUT_REGEX=^tick 0 left 9000 [^\n]*\ntick [0-9]+ [^\n]*\nresult over 1 timeup 0 winner [01] flawless [01] updates [0-9]+\n$")
add_test(NAME sim_ai_still_target
  COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DGAME_DIR=${GAME_DIR} -DSEEDS=20
    -P ${GOLDEN}/ai_still_target.cmake)
set_tests_properties(sim_ai_still_target PROPERTIES LABELS sim)
# Every trick the adversarial search found (tools/tournament/finds) replayed
# against the level it beat, on its own arena, from both sides: a level that
# once fell to a trick is tested against it for good.
# Under the sanitizers every update costs ten times as much: fewer seeds.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  if(FERROVOX_SANITIZE)
    set(FINDS_SEEDS 2)
  else()
    set(FINDS_SEEDS 10)
  endif()
  add_test(NAME sim_ai_proving_ground_finds
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/tournament/tournament.py
      --game ${GAME_DIR} --sections finds --home --seeds ${FINDS_SEEDS} --jobs 2
      --known-open ${CMAKE_SOURCE_DIR}/tools/tournament/finds-open.txt)
  set_tests_properties(sim_ai_proving_ground_finds PROPERTIES LABELS sim)
endif()

# Every arena the game ships loads and plays with the game's own rock images.
add_test(NAME sim_shipped_arenas
  COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DGAME_DIR=${GAME_DIR} -DSCRIPT=${GOLDEN}/match.script
    -P ${GOLDEN}/shipped_arenas.cmake)
set_tests_properties(sim_shipped_arenas PROPERTIES LABELS sim)

# Speed of one logic update with full stores (tests/bench/sim_bench.cpp).
# Built with the project, never run by CTest: run build/sim_bench by hand.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(sim_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/sim_bench.cpp)
  target_link_libraries(sim_bench PRIVATE ferrovox_pure benchmark::benchmark)
  set_target_properties(sim_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # The computer opponents' decisions and whole Ace-against-Ace matches
  # (tests/bench/ai_bench.cpp), run by hand: build/ai_bench.
  add_executable(ai_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/ai_bench.cpp)
  target_link_libraries(ai_bench PRIVATE ferrovox_pure benchmark::benchmark)
  target_compile_definitions(ai_bench PRIVATE ${TEST_DEFINITIONS})
  set_target_properties(ai_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # Going back and simulating again in a network match (tests/bench/rollback_bench.cpp).
  add_executable(rollback_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/rollback_bench.cpp)
  target_link_libraries(rollback_bench PRIVATE ferrovox_pure benchmark::benchmark)
  set_target_properties(rollback_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# The masks built from the rock images (Allegro without a display).
add_executable(sim_tile_masks_tests ${CMAKE_SOURCE_DIR}/tools/sim/tests/TileMasksTest.cpp)
target_link_libraries(sim_tile_masks_tests PRIVATE ferrovox_shell GTest::gtest GTest::gtest_main)
target_compile_definitions(sim_tile_masks_tests PRIVATE ${TEST_DEFINITIONS})
gtest_discover_tests(sim_tile_masks_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 30 PROPERTIES LABELS sim)

# The runner's GIF clips, decoded again with giflib.
find_package(GIF REQUIRED)
add_executable(sim_gif_tests ${CMAKE_SOURCE_DIR}/tools/sim/tests/GifClipTest.cpp
  ${CMAKE_SOURCE_DIR}/tools/sim/GifClip.cpp)
target_include_directories(sim_gif_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shell
  ${CMAKE_SOURCE_DIR}/tools/sim)
target_link_libraries(sim_gif_tests PRIVATE ferrovox_shell GIF::GIF GTest::gtest GTest::gtest_main)
target_compile_definitions(sim_gif_tests PRIVATE ${TEST_DEFINITIONS})
add_dependencies(sim_gif_tests ferrovox-sim)
if(TARGET game_data)
  add_dependencies(sim_gif_tests game_data)
endif()
gtest_discover_tests(sim_gif_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 30 PROPERTIES LABELS sim)

# Replays: a recorded runner match plays back with the same lines, a changed
# control is caught at the next recorded hash, and bad files are refused.
find_package(Python3 COMPONENTS Interpreter)
set(REPLAY_WORK ${CMAKE_CURRENT_BINARY_DIR}/replays)
set(GOLDEN_MATCH --arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--script|${GOLDEN}/match.script)
add_test(NAME sim_replay_round_trip
  COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DWORKDIR=${GAME_DIR}
    "-DARGS=${GOLDEN_MATCH}|--every|1|--events|--hash-every|300"
    "-DREPLAY_ARGS=--gfx|${GOLDEN}/gfx|--every|1|--events|--hash-every|300"
    -DREPLAY=${REPLAY_WORK}/golden.fvr -P ${GOLDEN}/replay_round_trip.cmake)
set_tests_properties(sim_replay_round_trip PROPERTIES LABELS sim)
# Stopped early by an update limit: the replay has that many updates.
add_test(NAME sim_replay_round_trip_limited
  COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DWORKDIR=${GAME_DIR}
    "-DARGS=${GOLDEN_MATCH}|--updates|777|--every|7|--hash-every|50"
    "-DREPLAY_ARGS=--gfx|${GOLDEN}/gfx|--every|7|--hash-every|50"
    -DREPLAY=${REPLAY_WORK}/limited.fvr -P ${GOLDEN}/replay_round_trip.cmake)
set_tests_properties(sim_replay_round_trip_limited PROPERTIES LABELS sim)
# Both tanks driven by computer opponents: the replay holds their controls.
add_test(NAME sim_replay_round_trip_computers
  COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DWORKDIR=${GAME_DIR}
    "-DARGS=--arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx|--green-ai|ace|--red-ai|veteran|--ai-seed|7|--updates|4000|--every|5|--events|--hash-every|300"
    "-DREPLAY_ARGS=--gfx|${GOLDEN}/gfx|--every|5|--events|--hash-every|300"
    -DREPLAY=${REPLAY_WORK}/computers.fvr -P ${GOLDEN}/replay_round_trip.cmake)
set_tests_properties(sim_replay_round_trip_computers PROPERTIES LABELS sim)
# The largest stores the tuning allows: the match is recorded, and the
# recording plays back and verifies.
add_test(NAME sim_replay_round_trip_largest_stores
  COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DWORKDIR=${GAME_DIR}
    "-DARGS=${GOLDEN_MATCH}|--config|${GOLDEN}/largest_stores.cfg|--updates|120|--every|20|--hash-every|40"
    "-DREPLAY_ARGS=--gfx|${GOLDEN}/gfx|--every|20|--hash-every|40"
    -DREPLAY=${REPLAY_WORK}/largest_stores.fvr -P ${GOLDEN}/replay_round_trip.cmake)
set_tests_properties(sim_replay_round_trip_largest_stores PROPERTIES LABELS sim)
if(Python3_Interpreter_FOUND)
  add_test(NAME sim_replay_flipped_control
    COMMAND ${CMAKE_COMMAND} -DSIM=${SIM} -DWORKDIR=${GAME_DIR} "-DARGS=${GOLDEN_MATCH}|--every|100"
      "-DREPLAY_ARGS=--gfx|${GOLDEN}/gfx|--every|100"
      -DREPLAY=${REPLAY_WORK}/flip.fvr -DFLIP=1000 -DMISMATCH=1200
      -DPYTHON=${Python3_EXECUTABLE} -DFLIPPER=${GOLDEN}/flip_control.py
      -P ${GOLDEN}/replay_round_trip.cmake)
  set_tests_properties(sim_replay_flipped_control PROPERTIES LABELS sim)
endif()
# A replay recorded by a Release build of the runner (checked in): every
# build plays it back to the golden hashes.
sim_test(sim_replay_checked_in
  "-DARGS=--replay|${GOLDEN}/match.fvr|--gfx|${GOLDEN}/gfx|--every|300|--hash-every|300"
  -DEXPECTED=${GOLDEN}/match.hashes)
# Recorded by a Release build of the game under Xvfb: it plays back in every
# build with the game's own rock images (the game folder is the working folder).
sim_test(sim_replay_recorded_by_the_game
  "-DARGS=--replay|${GOLDEN}/game.fvr|--every|50|--events|--hash-every|100"
  -DEXPECTED=${GOLDEN}/game.expected)
sim_test(sim_replay_missing "-DARGS=--replay|${GOLDEN}/no-such.fvr" -DRC=1
  "-DSTDERR_REGEX=no-such.fvr: cannot open it: No such file")
sim_test(sim_gif_without_replay "-DARGS=--arena|${GOLDEN}/arena.txt|--gif|x.gif" -DRC=2
  "-DSTDERR_REGEX=--gif draws a replay")
sim_test(sim_gif_bad_scale "-DARGS=--replay|${GOLDEN}/match.fvr|--gif|x.gif|--scale|2" -DRC=2
  "-DSTDERR_REGEX=--scale is 0.5 or 1")
sim_test(sim_replay_with_arena "-DARGS=--replay|${GOLDEN}/match.fvr|--arena|${GOLDEN}/arena.txt"
  -DRC=2 "-DSTDERR_REGEX=--replay takes no arena")
foreach(bad "empty.fvr@byte 0: the file is empty"
            "binary.fvr@byte 0: not a Ferrovox replay"
            "text.fvr@byte 0: not a Ferrovox replay"
            "version9.fvr@byte 4: format version 9, this game reads version 1"
            "truncated.fvr@byte 657: more runs of controls than the file holds .truncated."
            "tuning.fvr@byte [0-9]+: a tuning value out of its range")
  string(REPLACE "@" ";" parts "${bad}")
  list(GET parts 0 file)
  list(GET parts 1 message)
  get_filename_component(n ${file} NAME_WE)
  sim_test(sim_replay_bad_${n} "-DARGS=--replay|${GOLDEN}/bad_replays/${file}" -DRC=1
    "-DSTDERR_REGEX=${file}: ${message}")
endforeach()
# A short recording whose update count was rewritten to 2,147,483,647 (one run
# of controls, the hashes dropped) under a tuning that allows so long a match,
# with no damage (claims_forever) or the usual damage (longmatch): refused at
# once, and --gif writes no clip.
foreach(n claims_forever longmatch)
  set(claim "byte 668: 2147483647 updates need 7158280 state hashes .one every 300 updates and one after the last., the file has 0")
  sim_test(sim_replay_bad_${n} "-DARGS=--replay|${GOLDEN}/bad_replays/${n}.fvr" -DRC=1
    -DTIME_LIMIT=1 "-DSTDERR_REGEX=${n}.fvr: ${claim}")
  sim_test(sim_gif_bad_${n} "-DARGS=--replay|${GOLDEN}/bad_replays/${n}.fvr|--gif|clip.gif"
    -DRC=1 -DTIME_LIMIT=1 "-DSTDERR_REGEX=${n}.fvr: ${claim}"
    -DEMPTY_WORKDIR=1 -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/sim-gif-${n})
endforeach()

# Every file the runner reads is read the safe way: a device, a named pipe or
# a file over its limit ends the run at once (exit 1) with a message naming
# the file (a key script from /dev/zero once grew until the memory ran out, a
# pipe was waited on for good, a tuning from /dev/urandom never returned).
set(SIM_PIPES ${CMAKE_CURRENT_BINARY_DIR}/sim-pipes)
set(GOLDEN_ARENA --arena|${GOLDEN}/arena.txt|--gfx|${GOLDEN}/gfx)
foreach(bad
    "script_device@${GOLDEN_ARENA}|--script|/dev/zero@@cannot read the script /dev/zero: it is a device, not a regular file"
    "script_pipe@${GOLDEN_ARENA}|--script|${SIM_PIPES}/keys.script@${SIM_PIPES}/keys.script@cannot read the script .*keys.script: it is a named pipe, not a regular file"
    "config_device@${GOLDEN_ARENA}|--config|/dev/urandom@@cannot read the tuning /dev/urandom: it is a device, not a regular file"
    "constants_config_device@--constants|--config|/dev/urandom@@cannot read the tuning /dev/urandom: it is a device"
    "config_pipe@${GOLDEN_ARENA}|--config|${SIM_PIPES}/tuning.cfg@${SIM_PIPES}/tuning.cfg@cannot read the tuning .*tuning.cfg: it is a named pipe"
    "arena_device@--arena|/dev/zero|--gfx|${GOLDEN}/gfx@@cannot load the arena /dev/zero: it is a device, not a regular file"
    "rock_image_pipe@--arena|${GOLDEN}/arena.txt|--gfx|${SIM_PIPES}/gfx@${SIM_PIPES}/gfx/ROCK0.PCX@cannot load the rock image .*ROCK0.PCX: it is a named pipe")
  string(REPLACE "@" ";" parts "${bad}")
  list(GET parts 0 n)
  list(GET parts 1 args)
  list(GET parts 2 fifo)
  list(GET parts 3 message)
  set(pipe "")
  if(fifo)
    set(pipe -DFIFO=${fifo})
  endif()
  sim_test(sim_unreadable_${n} "-DARGS=${args}" -DRC=1 -DTIME_LIMIT=1 ${pipe}
    "-DSTDERR_REGEX=ferrovox-sim: ${message}")
endforeach()

# The network options' mistakes.
sim_test(sim_net_join_needs_a_port "-DARGS=--net-join|localhost:http" -DRC=2
  "-DSTDERR_REGEX=--net-join needs HOST:PORT")
sim_test(sim_net_host_needs_an_arena "-DARGS=--net-host|27531" -DRC=2
  "-DSTDERR_REGEX=--net-host needs --arena FILE")
