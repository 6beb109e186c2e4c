# cmake -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch dir> [-DLINTIAN=<lintian>]
#       -P check_release_package.cmake
#
# The Debian package as a sysop makes it: the release preset's build (in a
# scratch tree of its own) and cpack -G DEB. Its programs carry Debian's
# hardening: read-only relocations bound at start-up (-z relro -z now), the
# stack protector, and fortified functions (fortify's own functions are
# linked where a call needs a check at run time; candles5 and candles10
# have __open_2, the check of open's flags). lintian finds no error or
# warning and no hardening tag but hardening-no-fortify-functions for
# candles5 and candles10, whose fortifiable calls are all checked when
# compiled. The package holds the user's README and its lintian overrides,
# which `cmake --install` leaves out.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once where the
# environment sets it, as many as the machine has cores otherwise.
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(build "${WORK_DIR}/build")

include("${CMAKE_CURRENT_LIST_DIR}/package_support.cmake")

run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" --preset release -B "${build}")
run(${CMAKE_COMMAND} --build "${build}" --parallel ${jobs})
make_package("${build}" packages)

run(dpkg-deb -c "${packages}")
foreach(entry ./usr/share/doc/candles/README.md ./usr/share/lintian/overrides/candles)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${entry}")
  if(NOT run_output MATCHES " ${pattern}\n")
    message(FATAL_ERROR "the package lacks ${entry}:\n${run_output}")
  endif()
endforeach()

run(${CMAKE_COMMAND} --install "${build}" --prefix "${WORK_DIR}/prefix")
if(EXISTS "${WORK_DIR}/prefix/share/lintian" OR
   NOT EXISTS "${WORK_DIR}/prefix/share/doc/candles/README.md")
  message(FATAL_ERROR "cmake --install must put the README in share/doc/candles and no lintian "
                      "override anywhere")
endif()

foreach(program candles5 candles10 src/view/candles-view tools/candles-mkusers)
  run(readelf -d -l -W "${build}/${program}")
  if(NOT run_output MATCHES "BIND_NOW" OR NOT run_output MATCHES "GNU_RELRO")
    message(FATAL_ERROR "${program} lacks -z relro -z now:\n${run_output}")
  endif()
  run(nm -D "${build}/${program}")
  if(NOT run_output MATCHES "__stack_chk_fail")
    message(FATAL_ERROR "${program} lacks the stack protector")
  endif()
  if(NOT run_output MATCHES "__[a-z0-9_]+_(chk|2)@")
    message(FATAL_ERROR "${program} uses no fortified function:\n${run_output}")
  endif()
endforeach()

if(LINTIAN)
  run_lintian(--no-cfg --allow-root --display-info --fail-on none "${packages}")
  set(out "${lintian_output}")
  string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${out}")
  string(REGEX MATCHALL "hardening-[a-z-]+ [^\n]*" hardening "${out}")
  list(FILTER hardening EXCLUDE REGEX
       "^hardening-no-fortify-functions \\[usr/bin/candles(5|10)\\]$")
  if(complaints OR hardening)
    message(FATAL_ERROR "lintian reports errors, warnings or missing hardening:\n${out}")
  endif()
endif()
