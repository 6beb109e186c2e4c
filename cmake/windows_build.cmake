# How the Windows programs are built (cmake/mingw-w64-x86_64.cmake names
# the compilers): included before anything is compiled, so that GoogleTest
# built from its sources is compiled and linked the same way.
#
# The wide-character API by default, and <windows.h> without its min/max
# macros and rarely used parts.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# -static: the C++ runtime and the thread library are linked in.
# CRT_noglob.o: the command line's parameters are taken as written, never
# expanded as wildcards (MinGW-w64's default; stated so that it stays).
# (The tools' standard streams are put in binary mode by a source of their
# own, src/host/win32/binary_stdio.cc: MinGW-w64's binmode.o is empty.)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=CRT_noglob.o
                OUTPUT_VARIABLE candles_noglob_object OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${candles_noglob_object}" OR NOT EXISTS "${candles_noglob_object}")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no CRT_noglob.o")
endif()
add_link_options(-static ${candles_noglob_object})
