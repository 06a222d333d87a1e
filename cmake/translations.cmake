# The teacher's texts in other languages: po/<lang>.po for each language in po/LINGUAS,
# compiled by msgfmt into build/locale/<lang>/LC_MESSAGES/zumplek.mo, where the program in the
# build tree finds them, and installed to share/locale (found as <bin>/../share/locale).
# po/update-translations extracts po/zumplek.pot from the sources and merges it into each .po.
include(GNUInstallDirs)
find_program(MSGFMT msgfmt REQUIRED)

file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS linguas REGEX "^[^#]")
set(catalogues "")
foreach(lang ${linguas})
    set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/zumplek.mo)
    add_custom_command(
        OUTPUT ${mo}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
        COMMAND ${MSGFMT} --check -o ${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
        DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po
        COMMENT "Compiling the ${lang} translation"
        VERBATIM)
    list(APPEND catalogues ${mo})
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(zumplek_translations ALL DEPENDS ${catalogues})
