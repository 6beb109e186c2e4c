# Installation of the manual pages, the example board and the package's
# documents, and the Debian package (cpack -G DEB) of everything that
# `cmake --install` puts in place: candles5, candles10, candles-view and
# candles-mkusers in bin/, their manual pages (compressed) in
# share/man/man1/, in share/doc/candles/ the user's README, the copyright
# file, the package's changelog and the example board. The package alone
# adds its lintian overrides, which mean nothing outside it.

# The manual pages and the changelog are installed compressed with gzip -9n
# (cmake/gzip_file.cmake), made in the build tree by the default target.
find_program(CANDLES_GZIP gzip REQUIRED)
set(CANDLES_DOC_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# Adds the rule that writes build/packaging/<output> as <input> compressed;
# appends the output to the list named by `outputs`.
function(candles_gzip input output outputs)
  set(target_file ${CANDLES_DOC_BUILD_DIR}/${output})
  add_custom_command(
    OUTPUT ${target_file}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${CANDLES_GZIP} -DINPUT=${input} -DOUTPUT=${target_file}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${input} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Compressing ${output}"
    VERBATIM)
  set(${outputs} ${${outputs}} ${target_file} PARENT_SCOPE)
endfunction()

file(GLOB CANDLES_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/*.1)
set(CANDLES_COMPRESSED_MAN_PAGES)
foreach(page IN LISTS CANDLES_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  candles_gzip(${page} man/${name}.gz CANDLES_COMPRESSED_MAN_PAGES)
endforeach()
set(CANDLES_COMPRESSED_CHANGELOG)
candles_gzip(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog changelog.Debian.gz
             CANDLES_COMPRESSED_CHANGELOG)
add_custom_target(candles_compressed_docs ALL
                  DEPENDS ${CANDLES_COMPRESSED_MAN_PAGES} ${CANDLES_COMPRESSED_CHANGELOG})

install(FILES ${CANDLES_COMPRESSED_MAN_PAGES} DESTINATION share/man/man1)
# The user's README: the parts of README.md for running the programs on
# Linux (cmake/user_readme.cmake), made by the default target.
set(CANDLES_USER_README ${CANDLES_DOC_BUILD_DIR}/README.md)
add_custom_command(
  OUTPUT ${CANDLES_USER_README}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/README.md
          -DOUTPUT=${CANDLES_USER_README} -DPART=linux
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/user_readme.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/cmake/user_readme.cmake
  COMMENT "Making the user's README"
  VERBATIM)
add_custom_target(candles_user_readme ALL DEPENDS ${CANDLES_USER_README})

install(FILES packaging/copyright ${CANDLES_COMPRESSED_CHANGELOG} ${CANDLES_USER_README}
        DESTINATION share/doc/candles)
# Only the package installs this: `cmake --install` leaves it out.
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME candles
        COMPONENT debian_package EXCLUDE_FROM_ALL)
install(DIRECTORY example/ DESTINATION share/doc/candles/example
        PATTERN .gitattributes EXCLUDE)

set(CPACK_GENERATOR DEB)
# One package of everything, the package's own files included.
set(CPACK_COMPONENTS_ALL Unspecified debian_package)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME candles)
set(CPACK_PACKAGE_VENDOR "The CANDLES developers")
set(CPACK_PACKAGE_CONTACT "The CANDLES developers <candles@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The CANDLES developers <candles@example.org>")
# The package's own revision: version <project version>-1. The first line of
# packaging/changelog names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "birthday bulletin for TriBBS boards")
# The summary above is the package's synopsis line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "candles5 and candles10 read a TriBBS board's user file (5.xx or 10.0\n"
    "records) and write a bulletin that greets today's birthdays and lists\n"
    "the month's, in code page 437 with optional TriBBS colour codes.\n"
    "candles-view shows a bulletin as a caller's screen shows it, in the\n"
    "terminal or as an HTML page. candles-mkusers writes user files for\n"
    "trying the programs out.")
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
