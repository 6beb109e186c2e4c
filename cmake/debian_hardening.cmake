# Debian's hardening flags for every program the Linux build makes, as
# dpkg-buildflags gives them with all hardening features on: the stack
# protector (and, where the compiler has them, stack-clash and
# control-flow protection), read-only relocations bound at start-up
# (-z relro -z now), and fortified functions (_FORTIFY_SOURCE) wherever the
# build optimises and no sanitizer stands in their place. The optimisation,
# debug and file-prefix flags of dpkg-buildflags are left to the build type.
#
# Without dpkg-buildflags (package dpkg-dev) the same flags are used as
# Debian 12 gives them. CANDLES_HARDENING=OFF leaves them all out.
option(CANDLES_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(NOT CANDLES_HARDENING OR WIN32)
  return()
endif()

find_program(CANDLES_DPKG_BUILDFLAGS dpkg-buildflags)
set(candles_hardening_cxxflags -fstack-protector-strong)
set(candles_hardening_cppflags -D_FORTIFY_SOURCE=2)
set(candles_hardening_ldflags -Wl,-z,relro -Wl,-z,now)
if(CANDLES_DPKG_BUILDFLAGS)
  foreach(kind CXXFLAGS CPPFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${CANDLES_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (exit ${status})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(kept)
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-fstack-(protector|clash)|^-fcf-protection"
         OR flag MATCHES "^-D_FORTIFY_SOURCE=|^-Wl,-z,(relro|now)$")
        list(APPEND kept ${flag})
      endif()
    endforeach()
    string(TOLOWER ${kind} name)
    set(candles_hardening_${name} ${kept})
  endforeach()
endif()

add_compile_options(${candles_hardening_cxxflags})
add_link_options(${candles_hardening_ldflags})
# Fortified functions need the optimiser, and a sanitizer checks the same
# calls its own way. A level given in CXXFLAGS too is replaced, not
# redefined (which -Werror would refuse).
if(NOT CANDLES_SANITIZE AND NOT CANDLES_FUZZ)
  foreach(flag IN LISTS candles_hardening_cppflags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE=")
      add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>)
    endif()
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
  endforeach()
endif()
message(STATUS "Hardening: ${candles_hardening_cxxflags} ${candles_hardening_ldflags}; "
               "optimised: ${candles_hardening_cppflags}")
