# Writes the table of Latin letters and their base letters as a C++ source file, from the
# Unicode character database (Debian's unicode-data, UnicodeData.txt). A letter's base is the
# first character of its canonical decomposition (Á: A, Ǻ: Å); a letter that has none but whose
# name is a letter "WITH" a mark, or a "DOTLESS" letter, has the letter of its name (Ł: L,
# Ø: O, ı: i). Compatibility decompositions (ǅ, ŉ, ﬁ) and every other script are left out.
#
#   cmake -DUNICODE_DATA=.../UnicodeData.txt -DOUT=file.cpp -P make_latin_letters.cmake
#
# Only CMake runs here, so the table is made the same way in a cross build.

foreach(var UNICODE_DATA OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "make_latin_letters.cmake needs -D${var}=...")
    endif()
endforeach()
if(NOT EXISTS "${UNICODE_DATA}")
    message(FATAL_ERROR "${UNICODE_DATA} is missing (install the unicode-data package)")
endif()

file(STRINGS "${UNICODE_DATA}" lines REGEX "^[0-9A-F]+;LATIN (CAPITAL|SMALL) LETTER [^;]*;L[lut];")
set(rows "")
set(count 0)
foreach(line ${lines})
    # code;name;category;combining;bidi;decomposition;...
    if(NOT line MATCHES "^([0-9A-F]+);LATIN (CAPITAL|SMALL) LETTER ([^;]*);L[lut];[^;]*;[^;]*;([^;]*);")
        continue()
    endif()
    set(code "${CMAKE_MATCH_1}")
    set(letter_case "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    set(decomposition "${CMAKE_MATCH_4}")
    set(base "")
    if(decomposition MATCHES "^([0-9A-F]+)")
        set(base "${CMAKE_MATCH_1}")
    elseif(decomposition STREQUAL "" AND name MATCHES "^(DOTLESS ([A-Z])|([A-Z]) WITH .*)$")
        set(ascii "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
        if(letter_case STREQUAL "SMALL")
            string(TOLOWER "${ascii}" ascii)
        endif()
        string(HEX "${ascii}" base)
    endif()
    if(base STREQUAL "")
        continue()
    endif()
    string(APPEND rows "    {0x${code}, 0x${base}},\n")
    math(EXPR count "${count} + 1")
endforeach()
if(count LESS 400)
    message(FATAL_ERROR "${UNICODE_DATA} gave only ${count} Latin letters with a base letter")
endif()

file(WRITE "${OUT}.tmp" "// Made by cmake/make_latin_letters.cmake from ${UNICODE_DATA}; do not edit.
#include \"text/latin_letters.hpp\"

namespace zumplek {

namespace {

// In the order of the code points.
constexpr BaseLetter BASE_LETTERS[${count}] = {
${rows}};

}  // namespace

std::span<const BaseLetter> base_letters() {
    return BASE_LETTERS;
}

}  // namespace zumplek
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
