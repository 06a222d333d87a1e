# The Windows edition's tree, as scripts/build-windows packs it into the zip and the installer:
#   bin/zumplek.exe                      the program (the libraries linked in: no DLLs)
#   share/zumplek/zumplek.conf           the settings that come with it (found as <bin>/../share)
#   share/zumplek/zumplek.html           the page, when build-web/zumplek.html has been built
#   share/locale/hu/LC_MESSAGES/...      the teacher's texts (cmake/translations.cmake)
#   tanari-utmutato.md                   the teacher's guide
#   licences/                            this program's and those of the libraries in it
include(GNUInstallDirs)
set(ZUMPLEK_WINDOWS_LICENCES "" CACHE PATH "The libraries' licences (scripts/windows-libraries)")
set(ZUMPLEK_PAGE "" CACHE FILEPATH "The page to ship beside the program, if built")

install(TARGETS zumplek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES config/zumplek.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/zumplek)
if(ZUMPLEK_PAGE)
    install(FILES ${ZUMPLEK_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/zumplek)
endif()
install(FILES docs/tanari-utmutato.md DESTINATION .)
install(FILES LICENSE packaging/copyright DESTINATION licences)
foreach(dir ${ZUMPLEK_WINDOWS_LICENCES})
    install(DIRECTORY ${dir}/ DESTINATION licences)
endforeach()
