# Records a live runner match and plays the replay back: the playback must
# print every line of the live run and exit 0. With FLIP=U the replay has one
# control of update U changed first (flip_control.py), and the playback must
# stop at the next recorded hash with exit code 3.
#   cmake -DSIM=... -DWORKDIR=... -DARGS=a|b|c -DREPLAY_ARGS=... -DREPLAY=file
#         [-DFLIP=U -DPYTHON=python3 -DFLIPPER=flip_control.py -DMISMATCH=I] -P this
cmake_minimum_required(VERSION 3.16)
string(REPLACE "|" ";" live_args "${ARGS}")
string(REPLACE "|" ";" replay_args "${REPLAY_ARGS}")
get_filename_component(dir "${REPLAY}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(REMOVE "${REPLAY}")

execute_process(COMMAND "${SIM}" ${live_args} --record "${REPLAY}"
  WORKING_DIRECTORY "${WORKDIR}" OUTPUT_VARIABLE live ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the live run failed (${rc}): ${err}")
endif()
if(NOT EXISTS "${REPLAY}")
  message(FATAL_ERROR "the live run wrote no replay")
endif()

set(played "${REPLAY}")
if(DEFINED FLIP)
  set(played "${REPLAY}.flipped")
  execute_process(COMMAND "${PYTHON}" "${FLIPPER}" "${REPLAY}" "${played}" ${FLIP}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot flip a control: ${err}")
  endif()
endif()

execute_process(COMMAND "${SIM}" --replay "${played}" ${replay_args}
  WORKING_DIRECTORY "${WORKDIR}" OUTPUT_VARIABLE back ERROR_VARIABLE err RESULT_VARIABLE rc)

if(DEFINED FLIP)
  if(NOT rc EQUAL 3)
    message(FATAL_ERROR "a flipped control: exit code ${rc}, expected 3; stderr: ${err}")
  endif()
  if(NOT back MATCHES "\nmismatch ${MISMATCH} recorded [0-9a-f]+ now [0-9a-f]+\n$")
    message(FATAL_ERROR "a flipped control: no mismatch line for update ${MISMATCH}")
  endif()
  if(NOT err MATCHES "differs from the recording after update ${MISMATCH}")
    message(FATAL_ERROR "a flipped control: stderr does not name update ${MISMATCH}: ${err}")
  endif()
  # A clip asked of a replay that does not play as recorded is not left
  # behind, whether frames were drawn before the mismatch or none were.
  foreach(from 39 50)
    set(clip "${REPLAY}.${from}.gif")
    file(REMOVE "${clip}")
    execute_process(COMMAND "${SIM}" --replay "${played}" ${replay_args} --gif "${clip}"
      --from ${from} --to 60
      WORKING_DIRECTORY "${WORKDIR}" OUTPUT_QUIET ERROR_VARIABLE clip_err RESULT_VARIABLE clip_rc)
    if(NOT clip_rc EQUAL 3 OR EXISTS "${clip}")
      message(FATAL_ERROR "a flipped control with --gif --from ${from}: exit code ${clip_rc}, "
                          "clip left: ${clip}; stderr: ${clip_err}")
    endif()
    if(NOT clip_err MATCHES "no clip written")
      message(FATAL_ERROR "a flipped control with --gif: no word of the clip: ${clip_err}")
    endif()
  endforeach()
  # Every line before the flipped update is the live run's.
  string(FIND "${back}" "tick ${FLIP} " at)
  string(SUBSTRING "${back}" 0 ${at} before)
  string(SUBSTRING "${live}" 0 ${at} live_before)
  if(at LESS 1 OR NOT before STREQUAL live_before)
    message(FATAL_ERROR "a flipped control: the lines before update ${FLIP} differ")
  endif()
  return()
endif()

if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the playback exited with ${rc}: ${err}")
endif()
if(NOT back STREQUAL live)
  file(WRITE "${REPLAY}.live.txt" "${live}")
  file(WRITE "${REPLAY}.back.txt" "${back}")
  execute_process(COMMAND diff -u "${REPLAY}.live.txt" "${REPLAY}.back.txt" OUTPUT_VARIABLE d)
  string(SUBSTRING "${d}" 0 3000 d)
  message(FATAL_ERROR "the playback printed other lines than the live run:\n${d}")
endif()
string(LENGTH "${live}" n)
message(STATUS "the playback reproduced ${n} characters of output")
