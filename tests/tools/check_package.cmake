# cmake -DBUILD_DIR=<configured and built tree> -DSOURCE_DIR=<source tree>
#       -DWORK_DIR=<scratch dir> -P check_package.cmake
#
# Builds the Debian package of the build tree with cpack and checks it as a
# sysop would meet it: the package lists the three programs and the manual
# pages; its candles5 makes the example board's bulletin; and dpkg installs
# it into a scratch root and removes it again without a trace.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown} failed (exit ${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_CPACK_COMMAND} -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}/out")
file(GLOB packages "${WORK_DIR}/out/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${WORK_DIR}/out, found: ${packages}")
endif()
set(package "${packages}")

# The control fields and the file list.
run(dpkg-deb -f "${package}" Package Depends)
if(NOT run_output MATCHES "Package: candles\n" OR NOT run_output MATCHES "Depends: [^\n]*libc6")
  message(FATAL_ERROR "unexpected control fields:\n${run_output}")
endif()
run(dpkg-deb -c "${package}")
set(listing "${run_output}")
foreach(entry ./usr/bin/candles5 ./usr/bin/candles10 ./usr/bin/candles-mkusers
              ./usr/share/man/man1/candles5.1 ./usr/share/man/man1/candles10.1
              ./usr/share/man/man1/candles-mkusers.1
              ./usr/share/doc/candles/example/candles.cfg
              ./usr/share/doc/candles/example/mwork/users.dat
              ./usr/share/doc/candles/example/candles10.service)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${entry}")
  if(NOT listing MATCHES " ${pattern}(\\.gz)?\n")
    message(FATAL_ERROR "the package lacks ${entry}:\n${listing}")
  endif()
endforeach()

# The packaged candles5 on a copy of the packaged example board.
run(dpkg-deb -x "${package}" "${WORK_DIR}/unpacked")
file(COPY "${WORK_DIR}/unpacked/usr/share/doc/candles/example/" DESTINATION "${WORK_DIR}/board")
execute_process(COMMAND "${WORK_DIR}/unpacked/usr/bin/candles5"
                WORKING_DIRECTORY "${WORK_DIR}/board" INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK_DIR}/board/BDAY.TXT" OR
   NOT out MATCHES "Created bulletin file BDAY.TXT")
  message(FATAL_ERROR "the packaged candles5 failed on the example board (exit ${status}):\n${out}\n${err}")
endif()

# Install into and remove from a scratch root with its own dpkg database.
# --path-include undoes path-exclude rules of the host's dpkg.cfg.d (minimal
# images leave out /usr/share/man); dependencies are not installed there.
set(root "${WORK_DIR}/root")
file(MAKE_DIRECTORY "${root}/var/lib/dpkg/info" "${root}/var/lib/dpkg/updates")
file(TOUCH "${root}/var/lib/dpkg/status" "${root}/var/lib/dpkg/available")
set(dpkg dpkg "--root=${root}" --log=/dev/null --force-not-root --force-depends
         --force-script-chrootless "--path-include=/*")
run(${dpkg} -i "${package}")
foreach(file usr/bin/candles5 usr/bin/candles10 usr/bin/candles-mkusers
             usr/share/man/man1/candles5.1 usr/share/man/man1/candles10.1)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "dpkg -i did not install ${file}")
  endif()
endforeach()
run(${dpkg} -r candles)
file(GLOB_RECURSE left RELATIVE "${root}" "${root}/usr/*")
if(left)
  message(FATAL_ERROR "dpkg -r left files behind: ${left}")
endif()
execute_process(COMMAND dpkg-query "--admindir=${root}/var/lib/dpkg" -W -f=\${db:Status-Status} candles
                RESULT_VARIABLE status OUTPUT_VARIABLE state ERROR_VARIABLE err)
if(status EQUAL 0 AND NOT state STREQUAL "not-installed")
  message(FATAL_ERROR "after dpkg -r the package is ${state}")
elseif(NOT status EQUAL 0 AND NOT err MATCHES "no packages found matching candles")
  message(FATAL_ERROR "dpkg-query failed (exit ${status}): ${err}")
endif()
