# The sources the build makes from the system's data, for the native and the browser builds
# alike: the font from the console fonts (Debian's console-data) and the Latin letters' base
# letters from the Unicode character database (Debian's unicode-data). Sets font_source and
# latin_letters_source. Only CMake scripts run here, so a cross build works too.
set(generated_tools ${CMAKE_CURRENT_LIST_DIR})

set(ZUMPLEK_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Where the PSF console fonts are")
set(font_source ${CMAKE_BINARY_DIR}/generated/font_glyphs.cpp)
add_custom_command(
    OUTPUT ${font_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${CMAKE_COMMAND} -DCP865=${ZUMPLEK_CONSOLE_FONTS}/cp865-8x8.psf.gz
            -DCP850=${ZUMPLEK_CONSOLE_FONTS}/cp850-8x8.psf.gz
            -DWORK=${CMAKE_BINARY_DIR}/generated -DOUT=${font_source}
            -P ${generated_tools}/make_font.cmake
    DEPENDS ${generated_tools}/make_font.cmake
            ${ZUMPLEK_CONSOLE_FONTS}/cp865-8x8.psf.gz ${ZUMPLEK_CONSOLE_FONTS}/cp850-8x8.psf.gz
    COMMENT "Generating the code page 437 font"
    VERBATIM)

set(ZUMPLEK_UNICODE_DATA /usr/share/unicode/UnicodeData.txt CACHE FILEPATH
    "The Unicode character database's UnicodeData.txt")
set(latin_letters_source ${CMAKE_BINARY_DIR}/generated/latin_base_letters.cpp)
add_custom_command(
    OUTPUT ${latin_letters_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${CMAKE_COMMAND} -DUNICODE_DATA=${ZUMPLEK_UNICODE_DATA} -DOUT=${latin_letters_source}
            -P ${generated_tools}/make_latin_letters.cmake
    DEPENDS ${generated_tools}/make_latin_letters.cmake ${ZUMPLEK_UNICODE_DATA}
    COMMENT "Generating the Latin letters' base letters"
    VERBATIM)

# The report page's style and sorting script, with the hashes its policy names them by.
set(report_assets_source ${CMAKE_BINARY_DIR}/generated/report_assets.cpp)
add_custom_command(
    OUTPUT ${report_assets_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${CMAKE_COMMAND} -DSTYLE=${CMAKE_SOURCE_DIR}/src/app/report/report_page.css
            -DSCRIPT=${CMAKE_SOURCE_DIR}/src/app/report/report_page.js
            -DOUT=${report_assets_source} -P ${generated_tools}/embed_report_assets.cmake
    DEPENDS ${generated_tools}/embed_report_assets.cmake ${generated_tools}/hash_source.cmake
            ${CMAKE_SOURCE_DIR}/src/app/report/report_page.css
            ${CMAKE_SOURCE_DIR}/src/app/report/report_page.js
    COMMENT "Putting in the report page's style and script"
    VERBATIM)
