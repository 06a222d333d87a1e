# Debian's build flags, as an initial cache for a build that makes the package:
#   cmake -S . -B build -G Ninja -C cmake/debian_flags.cmake
# dpkg-buildflags gives them with every hardening feature: the stack protector,
# _FORTIFY_SOURCE, format checks, RELRO and BIND_NOW (Debian's compilers make PIE by default).
# A DEB_BUILD_MAINT_OPTIONS of the packager's own is kept. CPPFLAGS join CXXFLAGS: CMake does
# not read CPPFLAGS.
if(NOT DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(flags CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${DPKG_BUILDFLAGS} --get ${flags}
        WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
        OUTPUT_VARIABLE debian_${flags}
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_CXX_FLAGS "${debian_CXXFLAGS} ${debian_CPPFLAGS}" CACHE STRING
    "dpkg-buildflags' CXXFLAGS and CPPFLAGS" FORCE)
set(CMAKE_EXE_LINKER_FLAGS "${debian_LDFLAGS}" CACHE STRING "dpkg-buildflags' LDFLAGS" FORCE)
