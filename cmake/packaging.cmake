# Installing the program and packing it for Debian.
#
#   cmake --install build --prefix ~/.local     # any prefix: the program finds the settings
#                                               # that come with it in share/zumplek
#   cmake --build build --target package        # build/zumplek_VERSION_ARCH.deb
#
# The installed tree: bin/zumplek, share/zumplek/zumplek.conf (the shipped settings, found
# beside the program as <bin>/../share/zumplek), share/zumplek/zumplek.html (the page --serve
# sends, cmake/served_page.cmake), the desktop entry, its icons and the AppStream
# metainfo, the man page zumplek(1) in English and in Hungarian (share/man/hu), the teacher's
# texts in Hungarian (share/locale, cmake/translations.cmake), and the copyright and changelog.
# The Debian package adds the shipped settings as /etc/xdg/zumplek/zumplek.conf, a conffile: it
# is the settings file for every user of the machine, and a teacher's changes to it survive an
# upgrade. Tests, benchmarks, fuzzers and the icon tool are not installed.
include(GNUInstallDirs)

set(ZUMPLEK_MAINTAINER "ZUMPLEK developers <dev@zumplek.invalid>")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)

# The icons are committed images (packaging/icons), so the build runs nothing it builds and a
# cross build installs them too. The tool that draws them is built only for the `icons` target,
# which makes them again in the source tree; test_icons checks that they are what it draws.
add_library(zumplek_icon STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/icon_image.cpp)
target_include_directories(zumplek_icon PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zumplek_icon PUBLIC zumplek_console PRIVATE zumplek_warnings)
add_executable(zumplek_make_icons EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(zumplek_make_icons PRIVATE zumplek_icon PNG::PNG zumplek_warnings)
add_custom_target(icons
    COMMAND zumplek_make_icons ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor
    COMMENT "Drawing the icons into packaging/icons"
    VERBATIM)
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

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

add_custom_target(zumplek_install_files ALL DEPENDS ${compressed_files})

install(TARGETS zumplek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES config/zumplek.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/zumplek)
install(FILES packaging/zumplek.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/zumplek.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/zumplek.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_dir}/zumplek.hu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/hu/man1
        RENAME zumplek.1.gz)
install(FILES packaging/copyright ${packaging_dir}/changelog.gz docs/behaviour.md
              docs/tanari-utmutato.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
# No Homepage field: the project has no web site.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The source archive (package_source target): the tracked tree, without builds.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME zumplek-${PROJECT_VERSION})
# Regular expressions, read again by cpack from CPackSourceConfig.cmake: a backslash is doubled
# once for this file and once for that one.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/out/" "/node_modules/")
include(CPack)
