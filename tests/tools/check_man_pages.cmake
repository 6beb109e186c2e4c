# cmake -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch dir> -P check_man_pages.cmake
#
# Every manual page formats without a single groff warning (-ww); the
# candles10 page, which includes the candles5 page, formats as that page;
# and the crontab line and systemd units of example/ stand word for word in
# the page's EXAMPLES.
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

render(candles5.1 candles5_text)
render(candles10.1 candles10_text)
if(NOT candles5_text STREQUAL candles10_text)
  message(SEND_ERROR "candles10.1 does not render as candles5.1")
  set(failed TRUE)
endif()

foreach(example candles.cron candles10.service candles10.timer)
  file(STRINGS "${SOURCE_DIR}/example/${example}" lines)
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(FIND "${candles5_text}" "${line}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "the manual page lacks this line of example/${example}:\n  ${line}")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()

if(failed)
  message(FATAL_ERROR "manual page check failed")
endif()
