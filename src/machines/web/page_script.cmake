# Writes what the program and the page share (src/console/shared_values.h)
# as the page's script module vxShared, SHARED (each constant by its name
# without the leading k, each enum as an object of its values); and, given
# SCRIPT and MODULES, the page's whole script: vxShared, then the modules
# in that order, built for size: without their lines of comment, their
# indentation and their blank lines, which the page need not load.
#   cmake -DHEADER=shared_values.h -DSHARED=shared.js [-DSCRIPT=page.js -DMODULES="a.js;b.js"]
#         -P page_script.cmake
# A line of the header in any other form than those it allows stops here,
# so that no value is left out unseen. Each file is written only when it
# changes, so that what depends on it is not made again.
file(STRINGS ${HEADER} lines)
set(body "")
set(in_enum "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^//" OR line STREQUAL "#pragma once" OR line MATCHES "^namespace vx {$"
     OR line MATCHES "^}  // namespace vx$")
    continue()
  endif()
  if(in_enum)
    if(line STREQUAL "};")
      string(APPEND body "  },\n")
      set(in_enum "")
    elseif(line MATCHES "^k([A-Za-z0-9]+) = (-?[0-9]+),( *//.*)?$")
      string(APPEND body "    ${CMAKE_MATCH_1}: ${CMAKE_MATCH_2},\n")
    else()
      message(FATAL_ERROR "${HEADER}:${number}: not a value of an enum the page can share: ${line}")
    endif()
  elseif(line MATCHES "^enum class ([A-Za-z0-9]+) : int {$")
    set(in_enum ${CMAKE_MATCH_1})
    string(APPEND body "  ${CMAKE_MATCH_1}: {\n")
  elseif(line MATCHES "^inline constexpr int k([A-Za-z0-9]+) = ([-0-9 *+()]+);$")
    math(EXPR value "${CMAKE_MATCH_2}")
    string(APPEND body "  ${CMAKE_MATCH_1}: ${value},\n")
  else()
    message(FATAL_ERROR "${HEADER}:${number}: not a form the page can share: ${line}")
  endif()
endforeach()
if(in_enum)
  message(FATAL_ERROR "${HEADER}: the enum ${in_enum} is not closed")
endif()
set(text "// What the program and the page share, written by the build from
// src/console/shared_values.h: edit that file, never this one.
var vxShared = {
${body}};
if (typeof module === 'object' && module.exports) module.exports = vxShared;
")
function(write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

write_if_changed(${SHARED} "${text}")
if(SCRIPT)
  set(script "${text}")
  foreach(part IN LISTS MODULES)
    file(READ ${part} one)
    string(APPEND script "\n${one}")
  endforeach()
  string(REGEX REPLACE "\n[ ]*//[^\n]*" "" script "${script}")
  string(REGEX REPLACE "\n[ ]+" "\n" script "${script}")
  string(REGEX REPLACE "\n\n+" "\n" script "${script}")
  write_if_changed(${SCRIPT} "${script}")
endif()
