# Installing the program and packing it for Debian.
#
#   cmake --install build --prefix ~/.local     # any prefix: the program finds the settings
#                                               # that come with it in share/zumplek
#   cmake --build build --target package        # build/zumplek_VERSION_ARCH.deb
#
# The installed tree: bin/zumplek, share/zumplek/zumplek.conf (the shipped settings, found
# beside the program as <bin>/../share/zumplek), the desktop entry and its icons made from the
# title screen, the man page zumplek(1) in English and in Hungarian (share/man/hu), the
# teacher's texts in Hungarian (share/locale, cmake/translations.cmake), and the copyright and
# changelog. The Debian package adds the shipped settings as /etc/xdg/zumplek/zumplek.conf, a
# conffile: it is the settings file for every user of the machine, and a teacher's changes to
# it survive an upgrade. Tests, benchmarks, fuzzers and the icon tool are not installed.
if(NOT TARGET zumplek)
    return()
endif()

include(GNUInstallDirs)

set(ZUMPLEK_MAINTAINER "ZUMPLEK developers <dev@zumplek.invalid>")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(ZUMPLEK_ICON_SIZES 48 64 128 256)

# The icon: a snapshot of the title screen from a headless run with the shipped settings,
# framed and scaled by a tool of ours to each size of the desktop's icon theme.
add_executable(zumplek_title_icon ${CMAKE_SOURCE_DIR}/tools/title_icon.cpp)
target_link_libraries(zumplek_title_icon PRIVATE zumplek_platform PNG::PNG)

file(CONFIGURE OUTPUT ${icon_dir}/title.script CONTENT "snapshot ${icon_dir}/title.png\n")
add_custom_command(
    OUTPUT ${icon_dir}/title.png
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:zumplek> -DSCRIPT=${icon_dir}/title.script
            -DCONFIG=${CMAKE_SOURCE_DIR}/config/zumplek.conf -DOUT=${icon_dir}/title.png
            -P ${CMAKE_SOURCE_DIR}/cmake/snapshot_title.cmake
    DEPENDS zumplek ${CMAKE_SOURCE_DIR}/cmake/snapshot_title.cmake
            ${CMAKE_SOURCE_DIR}/config/zumplek.conf
    COMMENT "Taking a snapshot of the title screen for the icon"
    VERBATIM)
set(icon_files "")
foreach(size ${ZUMPLEK_ICON_SIZES})
    set(icon ${icon_dir}/${size}x${size}/zumplek.png)
    add_custom_command(
        OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/${size}x${size}
        COMMAND zumplek_title_icon ${icon_dir}/title.png ${icon} ${size}
        DEPENDS zumplek_title_icon ${icon_dir}/title.png
        COMMENT "Making the ${size} x ${size} icon"
        VERBATIM)
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The man page (with the program's version) and the changelog go compressed, as Debian wants
# them, reproducibly (no name, no time stamp in the gzip header).
configure_file(docs/zumplek.1 ${packaging_dir}/source/zumplek.1 @ONLY)
configure_file(docs/zumplek.hu.1 ${packaging_dir}/source/zumplek.hu.1 @ONLY)
configure_file(packaging/changelog ${packaging_dir}/source/changelog COPYONLY)
find_program(GZIP gzip REQUIRED)
set(compressed_files "")
foreach(name zumplek.1 zumplek.hu.1 changelog)
    add_custom_command(
        OUTPUT ${packaging_dir}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${packaging_dir}/source/${name} ${packaging_dir}/${name}
        COMMAND ${GZIP} -9nf ${packaging_dir}/${name}
        DEPENDS ${packaging_dir}/source/${name}
        COMMENT "Compressing ${name}"
        VERBATIM)
    list(APPEND compressed_files ${packaging_dir}/${name}.gz)
endforeach()

add_custom_target(zumplek_install_files ALL DEPENDS ${icon_files} ${compressed_files})

# Debian's hardening: every library address bound at start, and the table of them read-only.
target_link_options(zumplek PRIVATE LINKER:-z,relro LINKER:-z,now)

install(TARGETS zumplek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES config/zumplek.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/zumplek)
install(FILES packaging/zumplek.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/zumplek.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_dir}/zumplek.hu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/hu/man1
        RENAME zumplek.1.gz)
install(FILES packaging/copyright ${packaging_dir}/changelog.gz docs/behaviour.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where the program looks for the settings of every user (the desktop's default for
# $XDG_CONFIG_DIRS), whatever the prefix: only the package installs it.
install(FILES config/zumplek.conf DESTINATION /etc/xdg/zumplek
        COMPONENT system_settings EXCLUDE_FROM_ALL)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zumplek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZUMPLEK developers")
set(CPACK_PACKAGE_CONTACT ${ZUMPLEK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timed drill of the chemical elements' symbols")
file(READ ${CMAKE_SOURCE_DIR}/packaging/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Everything that installs by default, and the settings for every user.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};zumplek;ALL;/" "${CMAKE_BINARY_DIR};zumplek;system_settings;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZUMPLEK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The source archive (package_source target): the tracked tree, without builds.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME zumplek-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\.git" "/build[^/]*/" "/out/")
include(CPack)
