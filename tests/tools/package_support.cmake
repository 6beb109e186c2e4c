# What the package checks share (included by check_package.cmake and
# check_release_package.cmake, which set WORK_DIR and CMAKE_CPACK_COMMAND).

# Runs the command in WORK_DIR and fails the check when it fails; its
# standard output is left in `run_output`.
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown} failed (exit ${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# Makes the Debian package of the build tree `build_dir` in WORK_DIR/out
# and sets `result` to its path; there must be exactly one.
function(make_package build_dir result)
  run(${CMAKE_CPACK_COMMAND} -G DEB --config "${build_dir}/CPackConfig.cmake" -B "${WORK_DIR}/out")
  file(GLOB packages "${WORK_DIR}/out/*.deb")
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${WORK_DIR}/out, found: ${packages}")
  endif()
  set(${result} "${packages}" PARENT_SCOPE)
endfunction()

# Runs lintian (LINTIAN) with the arguments given and fails the check when
# it does not run; its report is left in `lintian_output`. Lintian leaves
# database files of its own (mldbm-*) in its temporary folder: it gets one
# of its own, removed after it.
function(run_lintian)
  set(tmp "${WORK_DIR}/lintian-tmp")
  file(MAKE_DIRECTORY "${tmp}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${tmp} "${LINTIAN}" ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE_RECURSE "${tmp}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian failed (exit ${status}):\n${out}\n${err}")
  endif()
  set(lintian_output "${out}" PARENT_SCOPE)
endfunction()
