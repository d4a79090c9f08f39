# Runs the real player on a malformed scenario: it must exit 2 (not 1, not an abort) and say what was wrong.
#   cmake -DPLAYER=... -DSCENARIO=... -DOUT=... -DMESSAGE=<regex> -P player_refuses.cmake
execute_process(COMMAND ${PLAYER} ${SCENARIO} --out ${OUT} --quiet RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status STREQUAL "2")
  message(FATAL_ERROR "the player exited with ${status} on ${SCENARIO}, expected 2: ${err}")
endif()
if(NOT err MATCHES "${MESSAGE}")
  message(FATAL_ERROR "the player's message does not say \"${MESSAGE}\": ${err}")
endif()
