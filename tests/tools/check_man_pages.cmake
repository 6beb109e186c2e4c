# cmake -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch dir> -DVERSION=<version>
#       [-DMAN=<man>] -P check_man_pages.cmake
#
# Every manual page formats without a single groff warning (-ww); each
# page's title line names the project's version (VERSION, from the build)
# and a banner shown on a page is the programs' banner of that version; each
# program has its page, and the page names the program's options and, in
# SEE ALSO, the other programs' pages; the
# candles10 page is the candles5 page under its own title; the crontab line
# and systemd units of example/ stand word for word in the EXAMPLES of both;
# and, with MAN given, `man -l` shows every page of the source tree without
# a warning, from the root directory and from man/ itself.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/man1")
file(GLOB pages "${SOURCE_DIR}/man/*.1")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${SOURCE_DIR}/man")
endif()
file(COPY ${pages} DESTINATION "${WORK_DIR}/man1")

set(failed FALSE)
foreach(page IN LISTS pages)
  get_filename_component(name "${page}" NAME)
  execute_process(COMMAND groff -man -ww -z "man1/${name}"
                  WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(SEND_ERROR "groff on ${name} (exit ${status}):\n${warnings}")
    set(failed TRUE)
  endif()
endforeach()

function(render name result)
  execute_process(COMMAND groff -man -Tascii -P-cbou "man1/${name}"
                  WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "rendering ${name} failed (exit ${status}): ${errors}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Each program's page, and the options it must name: "program|option,...".
set(programs
    "candles5|--check,--help,-h,--version,-V"
    "candles10|--check,--help,-h,--version,-V"
    "candles-view|--help,-h,--version,-V,--html,--ans,--ice,--config"
    "candles-mkusers|--help,-h,--version,-V,--edition,--output,-o,--force,-f")
foreach(entry IN LISTS programs)
  string(REPLACE "|" ";" fields "${entry}")
  list(POP_FRONT fields program)
  string(REPLACE "," ";" options "${fields}")
  if(NOT EXISTS "${SOURCE_DIR}/man/${program}.1")
    message(SEND_ERROR "${program} has no manual page man/${program}.1")
    set(failed TRUE)
    continue()
  endif()
  render(${program}.1 text)
  string(TOUPPER "${program}" title)
  if(NOT text MATCHES "^${title}\\(1\\)")
    message(SEND_ERROR "man/${program}.1 is not titled ${title}(1):\n${text}")
    set(failed TRUE)
  endif()
  foreach(option IN LISTS options)
    # An option stands as a word of its own: "-h" is not found in "--html".
    string(REGEX MATCH "(^|[^-A-Za-z0-9])${option}([^-A-Za-z0-9]|$)" found "${text}")
    if(found STREQUAL "")
      message(SEND_ERROR "man/${program}.1 does not name ${option}")
      set(failed TRUE)
    endif()
  endforeach()
  # SEE ALSO names the pages of the other programs (candles10 and candles5
  # share one page).
  string(REGEX MATCH "\nSEE ALSO\n.*" see_also "${text}")
  foreach(other candles5 candles-view candles-mkusers)
    if(NOT other STREQUAL program AND NOT (other STREQUAL "candles5" AND program STREQUAL "candles10")
       AND NOT see_also MATCHES "${other}\\(1\\)")
      message(SEND_ERROR "man/${program}.1 does not list ${other}(1) under SEE ALSO")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()

# The version a page states is the one the programs show.
foreach(page IN LISTS pages)
  get_filename_component(name "${page}" NAME)
  file(STRINGS "${page}" title_line REGEX "^\\.TH ")
  file(STRINGS "${page}" banner_lines REGEX "^CANDLES v")
  if(NOT title_line MATCHES "\"candles ${VERSION}\"")
    message(SEND_ERROR "man/${name}: the title line does not name version ${VERSION}: ${title_line}")
    set(failed TRUE)
  endif()
  foreach(banner IN LISTS banner_lines)
    if(NOT banner STREQUAL "CANDLES v${VERSION} birthday bulletin generator")
      message(SEND_ERROR "man/${name}: a banner of another version: ${banner}")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()

# candles10.1 is candles5.1 with its title changed, line for line, so that
# `man candles10` shows the whole page wherever the page is read from.
file(READ "${SOURCE_DIR}/man/candles5.1" candles5_source)
file(READ "${SOURCE_DIR}/man/candles10.1" candles10_source)
string(REGEX REPLACE "\n\\.TH CANDLES5 " "\n.TH CANDLES10 " expected_candles10 "${candles5_source}")
if(expected_candles10 STREQUAL candles5_source)
  message(SEND_ERROR "man/candles5.1 has no .TH CANDLES5 line")
  set(failed TRUE)
elseif(NOT candles10_source STREQUAL expected_candles10)
  message(SEND_ERROR "man/candles10.1 is not man/candles5.1 titled CANDLES10; make it again with\n"
                     "  sed '/^\\.TH /s/CANDLES5/CANDLES10/' man/candles5.1 >man/candles10.1")
  set(failed TRUE)
endif()

render(candles5.1 candles5_text)
render(candles10.1 candles10_text)
foreach(example candles.cron candles10.service candles10.timer)
  file(STRINGS "${SOURCE_DIR}/example/${example}" lines)
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    foreach(page candles5 candles10)
      string(FIND "${${page}_text}" "${line}" at)
      if(at EQUAL -1)
        message(SEND_ERROR "man/${page}.1 lacks this line of example/${example}:\n  ${line}")
        set(failed TRUE)
      endif()
    endforeach()
  endforeach()
endforeach()

# man -l reads a page by its path. man exits 0 even when an included page
# is missing or groff warns, so standard error must stay empty, and the
# page shown must carry its own title.
if(MAN)
  foreach(page IN LISTS pages)
    get_filename_component(name "${page}" NAME)
    get_filename_component(stem "${page}" NAME_WE)
    string(TOUPPER "${stem}" title)
    foreach(place "/|${page}" "${SOURCE_DIR}/man|${name}")
      string(REPLACE "|" ";" place "${place}")
      list(GET place 0 directory)
      list(GET place 1 path)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat
                              PAGER=cat ${MAN} --warnings=w -l "${path}"
                      WORKING_DIRECTORY "${directory}"
                      RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
      if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT text MATCHES "^${title}\\(1\\)")
        message(SEND_ERROR "man -l ${path} in ${directory} (exit ${status}):\n${errors}\n${text}")
        set(failed TRUE)
      endif()
    endforeach()
  endforeach()
endif()

if(failed)
  message(FATAL_ERROR "manual page check failed")
endif()
