# Makes the screenshot that the metainfo shows: the game's own export of the
# screen of a recorded game, cut after its first KEYS keys, when a game is
# under way.
#
#   cmake -DPROGRAM=virxanel -DRECORDING=FILE.vxr -DKEYS=N -DOUT=FILE.png -P screenshot.cmake
#
# The cut recording is left beside OUT, as OUT's name with .vxr, to be
# watched with virxanel --replay.

cmake_minimum_required(VERSION 3.25)

foreach(arg PROGRAM RECORDING KEYS OUT)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "screenshot.cmake: ${arg} is not given")
  endif()
endforeach()

file(STRINGS "${RECORDING}" lines)
set(cut "")
set(keys 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^key ")
    if(keys EQUAL KEYS)
      break()
    endif()
    math(EXPR keys "${keys} + 1")
  elseif(line STREQUAL "end")
    break()
  endif()
  string(APPEND cut "${line}\n")
endforeach()
if(NOT keys EQUAL KEYS)
  message(FATAL_ERROR "${RECORDING} holds ${keys} keys, not the ${KEYS} of the screenshot")
endif()

string(REGEX REPLACE "\\.png$" ".vxr" cut_file "${OUT}")
file(WRITE "${cut_file}" "${cut}")
execute_process(COMMAND "${PROGRAM}" --replay "${cut_file}" --export "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --replay ${cut_file} --export ${OUT} failed: ${status}")
endif()
