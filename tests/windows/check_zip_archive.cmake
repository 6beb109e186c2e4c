# The Windows release archive of a build tree: made with cpack -G ZIP,
# unpacked, its file list and README.txt checked, and its run-example.cmd
# run under wine for both editions on a fixed day.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCPACK=...
#         -DRUNNER=.../wine-run.sh -DVERSION=<project version>
#         -P check_zip_archive.cmake
foreach(variable BUILD_DIR SOURCE_DIR WORK_DIR CPACK RUNNER VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
execute_process(COMMAND ${CPACK} -G ZIP -B ${WORK_DIR}/out
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
set(name candles-${VERSION}-windows-x64)
set(archive ${WORK_DIR}/out/${name}.zip)
if(NOT EXISTS ${archive})
  message(FATAL_ERROR "no ${archive}:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive}
                WORKING_DIRECTORY ${WORK_DIR}/unpacked RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${archive}")
endif()

# Exactly these files, in one folder named after the archive.
set(top ${WORK_DIR}/unpacked/${name})
file(GLOB_RECURSE files RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
list(SORT files)
set(expected
  ${name}/README.txt
  ${name}/bin/candles-mkusers.exe
  ${name}/bin/candles-view.exe
  ${name}/bin/candles10.exe
  ${name}/bin/candles5.exe
  ${name}/example/board10/candles.cfg
  ${name}/example/board10/mwork/users.dat
  ${name}/example/candles.cfg
  ${name}/example/mwork/users.dat
  ${name}/example/users.txt
  ${name}/run-example.cmd)
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files "${files}")
  message(FATAL_ERROR "the archive holds:\n  ${files}")
endif()

# The example boards as committed, byte for byte.
foreach(file candles.cfg mwork/users.dat board10/candles.cfg board10/mwork/users.dat users.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/example/${file}
                          ${top}/example/${file} RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "example/${file} differs from the source tree's")
  endif()
endforeach()

# README.txt is the Windows user's README: the common and Windows parts of
# README.md, every line ended by CR LF; the zip's own paths, no command
# that only Linux has, no picture (the zip holds none).
execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${SOURCE_DIR}/README.md
                        -DOUTPUT=${WORK_DIR}/expected-README.txt -DPART=windows -DCRLF=ON
                        -P ${SOURCE_DIR}/cmake/user_readme.cmake RESULT_VARIABLE result)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/expected-README.txt
                        ${top}/README.txt RESULT_VARIABLE different)
if(result OR different)
  message(FATAL_ERROR "README.txt is not the Windows parts of README.md with CR LF line ends")
endif()
file(READ ${top}/README.txt readme)
foreach(wanted "bin\\candles10.exe" "schtasks /create" "run-example.cmd" "--check")
  string(FIND "${readme}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.txt does not say ${wanted}")
  endif()
endforeach()
foreach(unwanted "apt-get" "sudo " "crontab" "systemctl" "runuser" "ln -s" "/usr/" "scripts/"
                 "cmake " "dpkg" ".png" "](docs/" "SIGTERM" "SIGKILL" "OOM killer" "prlimit")
  string(FIND "${readme}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${readme}" ${at} 80 context)
    message(FATAL_ERROR "README.txt holds Linux or source-tree text \"${unwanted}\": ${context}")
  endif()
endforeach()

# The example runs in a copy in %TEMP%: the bulletin is shown, the copy goes.
# cmd.exe by its full path: wine starts a bare "cmd" through start.exe, one
# more process for it to fail to make.
set(cmd "C:/windows/system32/cmd.exe")
foreach(edition 5 10)
  # A program of the script that wine could not start (the runner's note
  # says so) runs the example again, at most three times in all: the script
  # removes its copy whatever became of the programs.
  set(notes ${WORK_DIR}/wine-notes-${edition}.txt)
  foreach(attempt RANGE 1 3)
    file(REMOVE ${notes})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env CANDLES_WINE_NOTES=${notes}
                            ${SOURCE_DIR}/scripts/run-on-date.sh 2024-02-29
                            ${RUNNER} ${cmd} /c run-example.cmd ${edition}
                    WORKING_DIRECTORY ${top} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors)
    set(wine_notes "")
    if(EXISTS ${notes})
      file(READ ${notes} wine_notes)
      message(STATUS "run-example.cmd ${edition}, attempt ${attempt}:\n${wine_notes}")
    endif()
    if(result EQUAL 0 OR NOT wine_notes MATCHES "could not start a process during the run")
      break()
    endif()
  endforeach()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "run-example.cmd ${edition} ended with ${result}:\n${output}${errors}")
  endif()
  if(edition EQUAL 5)
    set(lines "TriBBS 5.xx compatible version." "Thursday, February 29, 2024" "@CLS@@MOREON@")
  else()
    set(lines "TriBBS 10.0 compatible version." "Thursday, February 29, 2024")
  endif()
  list(APPEND lines "=== candles${edition} in " "Created bulletin file BDAY.TXT." "=== BDAY.TXT")
  foreach(line IN LISTS lines)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "run-example.cmd ${edition} shows no \"${line}\":\n${output}")
    endif()
  endforeach()
  string(REGEX MATCH "=== candles${edition} in ([^\r\n]*)" found "${output}")
  execute_process(COMMAND ${RUNNER} ${cmd} /c if exist "${CMAKE_MATCH_1}" echo left
                  OUTPUT_VARIABLE left)
  if(left MATCHES "left")
    message(FATAL_ERROR "run-example.cmd ${edition} left ${CMAKE_MATCH_1} behind")
  endif()
endforeach()
execute_process(COMMAND ${RUNNER} ${cmd} /c run-example.cmd 7 WORKING_DIRECTORY ${top}
                RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 2 OR NOT output MATCHES "usage: run-example.cmd")
  message(FATAL_ERROR "run-example.cmd 7 ended with ${result}:\n${output}")
endif()
message(STATUS "${name}.zip: ${archive}")
