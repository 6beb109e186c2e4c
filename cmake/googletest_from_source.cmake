# GoogleTest built for the target from its sources, for a cross build where
# no GoogleTest of the target is installed: Debian's googletest package puts
# them in /usr/src/googletest. Gives the targets GTest::gtest and
# GTest::gtest_main, and find_package(GTest) finds them.
set(CANDLES_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
if(NOT EXISTS ${CANDLES_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${CANDLES_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CANDLES_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(_candles_gtest_target gtest gtest_main)
  if(NOT TARGET GTest::${_candles_gtest_target})
    add_library(GTest::${_candles_gtest_target} ALIAS ${_candles_gtest_target})
  endif()
endforeach()
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
     "# GoogleTest of this build tree (cmake/googletest_from_source.cmake)\nset(GTest_FOUND TRUE)\n")
