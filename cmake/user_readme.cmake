# cmake -DINPUT=README.md -DOUTPUT=<file> -DPART=linux|windows [-DCRLF=ON]
#       -P user_readme.cmake
#
# Writes the user's README: the lines of README.md for running the programs
# on one system. README.md marks its parts with lines of their own:
#   <!-- part: linux -->     up to <!-- end -->: Linux only
#   <!-- part: windows -->   up to <!-- end -->: Windows only
#   <!-- part: developer --> up to <!-- end -->: building, testing, the
#                            source tree; in neither user's README
# Every other line is for both. The marker lines themselves are left out,
# and with CRLF the lines end in CR LF.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
if(NOT text MATCHES "\n$")
  string(APPEND text "\n")
endif()
set(out "")
set(part "")
string(LENGTH "${text}" size)
set(at 0)
while(at LESS size)
  # The next line, taken off the text (no list: Markdown's brackets and
  # semicolons would be read as list syntax).
  string(SUBSTRING "${text}" ${at} -1 rest)
  string(FIND "${rest}" "\n" end)
  string(SUBSTRING "${rest}" 0 ${end} line)
  math(EXPR at "${at} + ${end} + 1")
  if(line MATCHES "^<!-- part: ([a-z]+) -->$")
    if(NOT part STREQUAL "")
      message(FATAL_ERROR "${INPUT}: part ${CMAKE_MATCH_1} inside part ${part}")
    endif()
    set(part "${CMAKE_MATCH_1}")
    if(NOT part MATCHES "^(linux|windows|developer)$")
      message(FATAL_ERROR "${INPUT}: unknown part ${part}")
    endif()
  elseif(line STREQUAL "<!-- end -->")
    if(part STREQUAL "")
      message(FATAL_ERROR "${INPUT}: an end without a part")
    endif()
    set(part "")
  elseif(part STREQUAL "" OR part STREQUAL PART)
    string(APPEND out "${line}\n")
  endif()
endwhile()
if(NOT part STREQUAL "")
  message(FATAL_ERROR "${INPUT}: part ${part} has no end")
endif()
# Runs of blank lines where parts were left out become one.
string(REGEX REPLACE "\n\n\n+" "\n\n" out "${out}")
string(REGEX REPLACE "\n+$" "\n" out "${out}")
if(CRLF)
  string(REPLACE "\n" "\r\n" out "${out}")
endif()
file(WRITE "${OUTPUT}" "${out}")
