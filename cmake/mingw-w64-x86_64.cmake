# Cross build for 64-bit Windows with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64-posix): static programs that need no DLL beside the
# system's, tests run under wine through scripts/wine-run.sh.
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

# The wide-character API by default, and <windows.h> without its min/max
# macros and rarely used parts.
set(CMAKE_C_FLAGS_INIT "-DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX")

# -static: the C++ runtime and the thread library are linked in.
# CRT_noglob.o: the command line's parameters are taken as written, never
# expanded as wildcards (MinGW-w64's default; stated so that it stays).
# (The tools' standard streams are put in binary mode by a source of their
# own, src/platform/win32/binary_stdio.cc: MinGW-w64's binmode.o is empty.)
set(_candles_link_init "-static")
foreach(_candles_object CRT_noglob.o)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_candles_object}
                  OUTPUT_VARIABLE _candles_object_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${_candles_object_path}" AND EXISTS "${_candles_object_path}")
    string(APPEND _candles_link_init " ${_candles_object_path}")
  else()
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${_candles_object}")
  endif()
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_candles_link_init}")

# Test programs run under wine, each run bounded in time.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)

