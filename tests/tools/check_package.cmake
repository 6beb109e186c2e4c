# cmake -DBUILD_DIR=<configured and built tree> -DSOURCE_DIR=<source tree>
#       -DWORK_DIR=<scratch dir> [-DLINTIAN=<lintian>] -P check_package.cmake
#
# Builds the Debian package of the build tree with cpack and checks it as a
# sysop would meet it: the package lists the four programs, their manual
# pages compressed with gzip -9n, the copyright file, the changelog and the
# example board; its version is the changelog's and its description names
# every program; its candles5 makes the example board's bulletin and its
# candles-view shows it; lintian (with LINTIAN given) reports no error and
# no warning; and dpkg installs it into a scratch root with the command the
# README gives and removes it again without a trace.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(programs candles5 candles10 candles-view candles-mkusers)

include("${CMAKE_CURRENT_LIST_DIR}/package_support.cmake")
make_package("${BUILD_DIR}" package)

# The control fields: the version is the one of the changelog's first
# entry, and the description names every program.
run(dpkg-deb -f "${package}" Package Version Depends Description)
set(control "${run_output}")
file(STRINGS "${SOURCE_DIR}/packaging/changelog" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^candles \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with a candles entry: ${changelog_top}")
endif()
set(changelog_version "${CMAKE_MATCH_1}")
if(NOT control MATCHES "Package: candles\n" OR NOT control MATCHES "Depends: [^\n]*libc6" OR
   NOT control MATCHES "Version: ([^\n]+)\n" OR NOT CMAKE_MATCH_1 STREQUAL changelog_version)
  message(FATAL_ERROR "unexpected control fields (changelog version ${changelog_version}):\n${control}")
endif()
string(REGEX REPLACE ".*Description: " "" description "${control}")
foreach(program IN LISTS programs)
  if(NOT description MATCHES "(^|[ \n])${program}[ \n.,]")
    message(FATAL_ERROR "the package description does not name ${program}:\n${description}")
  endif()
endforeach()

# The file list. Manual pages are there compressed only.
run(dpkg-deb -c "${package}")
set(listing "${run_output}")
set(entries
    ./usr/share/doc/candles/copyright ./usr/share/doc/candles/changelog.Debian.gz
    ./usr/share/doc/candles/example/candles.cfg
    ./usr/share/doc/candles/example/mwork/users.dat
    ./usr/share/doc/candles/example/candles10.service)
foreach(program IN LISTS programs)
  list(APPEND entries ./usr/bin/${program} ./usr/share/man/man1/${program}.1.gz)
endforeach()
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${entry}")
  if(NOT listing MATCHES " ${pattern}\n")
    message(FATAL_ERROR "the package lacks ${entry}:\n${listing}")
  endif()
endforeach()
if(listing MATCHES " (\\./usr/share/man/[^ \n]*\\.[0-9])\n")
  message(FATAL_ERROR "the package holds an uncompressed manual page ${CMAKE_MATCH_1}")
endif()

run(dpkg-deb -x "${package}" "${WORK_DIR}/unpacked")
set(unpacked "${WORK_DIR}/unpacked")

# Returns in `result` the bytes of gzip file `path`, after checking its
# header: deflate at its best compression (XFL 2), no stored file name
# (FLG without FNAME) and no time stamp (MTIME 0), as gzip -9n writes them.
function(gunzip path result)
  file(READ "${path}" header HEX LIMIT 10)
  if(NOT header MATCHES "^1f8b08(..)00000000(..)")
    message(FATAL_ERROR "${path}: not a gzip file without time stamp (header ${header})")
  endif()
  math(EXPR fname "0x${CMAKE_MATCH_1} & 8")
  if(NOT fname EQUAL 0 OR NOT CMAKE_MATCH_2 STREQUAL "02")
    message(FATAL_ERROR "${path}: not written by gzip -9n (header ${header})")
  endif()
  execute_process(COMMAND gzip -dc "${path}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE bytes ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -dc ${path} failed (exit ${status}): ${err}")
  endif()
  set(${result} "${bytes}" PARENT_SCOPE)
endfunction()

# Each compressed manual page holds its page from the source tree, and the
# changelog the package's changelog.
file(GLOB source_pages "${SOURCE_DIR}/man/*.1")
foreach(page IN LISTS source_pages)
  get_filename_component(name "${page}" NAME)
  gunzip("${unpacked}/usr/share/man/man1/${name}.gz" packaged)
  file(READ "${page}" source)
  if(NOT packaged STREQUAL source)
    message(FATAL_ERROR "usr/share/man/man1/${name}.gz does not hold man/${name}")
  endif()
endforeach()
gunzip("${unpacked}/usr/share/doc/candles/changelog.Debian.gz" packaged)
file(READ "${SOURCE_DIR}/packaging/changelog" source)
if(NOT packaged STREQUAL source)
  message(FATAL_ERROR "changelog.Debian.gz does not hold packaging/changelog")
endif()

# The packaged candles5 on a copy of the packaged example board, and the
# packaged candles-view on the bulletin it wrote.
file(COPY "${unpacked}/usr/share/doc/candles/example/" DESTINATION "${WORK_DIR}/board")
execute_process(COMMAND "${unpacked}/usr/bin/candles5"
                WORKING_DIRECTORY "${WORK_DIR}/board" INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK_DIR}/board/BDAY.TXT" OR
   NOT out MATCHES "Created bulletin file BDAY.TXT")
  message(FATAL_ERROR "the packaged candles5 failed on the example board (exit ${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND "${unpacked}/usr/bin/candles-view" BDAY.TXT
                WORKING_DIRECTORY "${WORK_DIR}/board"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "Candlelight Example BBS")
  message(FATAL_ERROR "the packaged candles-view failed on BDAY.TXT (exit ${status}):\n${out}\n${err}")
endif()

# lintian: no line of level error (E:) or warning (W:). Its own exit code
# then only tells whether it ran (--fail-on none).
if(LINTIAN)
  run_lintian(--no-cfg --allow-root --fail-on none "${package}")
  string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${lintian_output}")
  if(complaints)
    message(FATAL_ERROR "lintian reports errors or warnings:\n${lintian_output}")
  endif()
endif()

# Install into and remove from a scratch root with its own dpkg database,
# with the README's command. The PATH lacks the sbin directories, as a
# user's does: --force-bad-path lets dpkg go on without ldconfig and
# start-stop-daemon. --path-include undoes path-exclude rules of the host's
# dpkg.cfg.d (minimal images leave out /usr/share/man); dependencies are not
# installed there (--force-depends).
set(root "${WORK_DIR}/root")
set(dpkg ${CMAKE_COMMAND} -E env PATH=/usr/bin:/bin
         dpkg "--root=${root}" --log=/dev/null --force-not-root --force-bad-path
         --force-depends "--path-include=/*")
run(${dpkg} -i "${package}")
foreach(program IN LISTS programs)
  foreach(file usr/bin/${program} usr/share/man/man1/${program}.1.gz)
    if(NOT EXISTS "${root}/${file}")
      message(FATAL_ERROR "dpkg -i did not install ${file}")
    endif()
  endforeach()
endforeach()
run("${root}/usr/bin/candles-mkusers" --help)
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
