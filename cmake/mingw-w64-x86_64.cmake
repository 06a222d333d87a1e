# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix, the
# flavour with C++ threads). scripts/build-windows passes ZUMPLEK_WINDOWS_PREFIXES, the folders
# it built the libraries into; only those and MinGW's own tree are searched, never /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZUMPLEK_WINDOWS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZUMPLEK_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUMPLEK_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUMPLEK_WINDOWS_TRIPLE}-windres)
set(CMAKE_AR ${ZUMPLEK_WINDOWS_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZUMPLEK_WINDOWS_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZUMPLEK_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${ZUMPLEK_WINDOWS_TRIPLE} ${ZUMPLEK_WINDOWS_PREFIXES})
set(CMAKE_PREFIX_PATH ${ZUMPLEK_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only static archives are built, so nothing but the program has to be shipped.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config answers from the built libraries' .pc files alone, with what a static link needs.
set(pkg_config_dirs "")
foreach(prefix ${ZUMPLEK_WINDOWS_PREFIXES})
    list(APPEND pkg_config_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkg_config_dirs "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# The C and C++ runtimes and the threads go into the program, not beside it as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine; its 64-bit loader needs no 32-bit half.
find_program(ZUMPLEK_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ZUMPLEK_WINE NAMES wine64 wine)
if(ZUMPLEK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZUMPLEK_WINE})
endif()
