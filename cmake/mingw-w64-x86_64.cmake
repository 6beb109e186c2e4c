# Cross build for 64-bit Windows with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64-posix): the target system, its compilers and
# libraries, and wine (scripts/wine-run.sh) to run the test programs. How
# the project builds for Windows is cmake/windows_build.cmake.
#
#   cmake --preset windows-release        (or windows-test)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CANDLES_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CANDLES_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CANDLES_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CANDLES_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CANDLES_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine, each run bounded in time.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
