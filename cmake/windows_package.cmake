# The Windows build's release archive, candles-3.6-windows-x64.zip
# (cpack -G ZIP in the build tree, or the windows-release workflow):
#
#   candles-3.6-windows-x64/bin/      candles5.exe, candles10.exe,
#                                     candles-view.exe, candles-mkusers.exe
#   candles-3.6-windows-x64/example/  the example boards (without the Linux
#                                     cron and systemd files)
#   candles-3.6-windows-x64/README.txt       the Windows parts of README.md,
#                                            with CR LF line ends
#   candles-3.6-windows-x64/run-example.cmd  runs the example in %TEMP%
#
# The programs are static: the archive needs nothing installed beside it.

# README.txt: the Windows user's README (cmake/user_readme.cmake) as
# Windows text, made by the default target.
set(CANDLES_WINDOWS_README ${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt)
add_custom_command(
  OUTPUT ${CANDLES_WINDOWS_README}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/README.md
          -DOUTPUT=${CANDLES_WINDOWS_README} -DPART=windows -DCRLF=ON
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/user_readme.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/cmake/user_readme.cmake
  COMMENT "Making the Windows user's README"
  VERBATIM)
add_custom_target(candles_windows_readme ALL DEPENDS ${CANDLES_WINDOWS_README})

install(FILES ${CANDLES_WINDOWS_README} packaging/windows/run-example.cmd DESTINATION .)
install(DIRECTORY example/ DESTINATION example
        PATTERN .gitattributes EXCLUDE
        PATTERN *.cron EXCLUDE
        PATTERN *.service EXCLUDE
        PATTERN *.timer EXCLUDE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME candles)
set(CPACK_PACKAGE_VENDOR "The CANDLES developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "birthday bulletin for TriBBS boards")
set(CPACK_PACKAGE_FILE_NAME candles-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
