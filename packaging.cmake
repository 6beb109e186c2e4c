# Installation of the manual pages and the example board, and the Debian
# package (cpack -G DEB) of everything that `cmake --install` puts in place:
# candles5, candles10 and candles-mkusers in bin/, their manual pages in
# share/man/man1/, the example board in share/doc/candles/example/.

file(GLOB CANDLES_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/*.1)
install(FILES ${CANDLES_MAN_PAGES} DESTINATION share/man/man1)
install(DIRECTORY example/ DESTINATION share/doc/candles/example
        PATTERN .gitattributes EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME candles)
set(CPACK_PACKAGE_VENDOR "The CANDLES developers")
set(CPACK_PACKAGE_CONTACT "The CANDLES developers <candles@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The CANDLES developers <candles@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "birthday bulletin for TriBBS boards")
# The summary above is the package's synopsis line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "candles5 and candles10 read a TriBBS board's user file (5.xx or 10.0\n"
    "records) and write a bulletin that greets today's birthdays and lists\n"
    "the month's, in code page 437 with optional TriBBS colour codes.\n"
    "candles-mkusers writes user files for trying them out.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The library dependencies come from dpkg-shlibdeps where it is installed
# (Debian package dpkg-dev); otherwise they are stated for the C++ runtime
# of the Debian release the project builds on.
find_program(CANDLES_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CANDLES_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()

include(CPack)
