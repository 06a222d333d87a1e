# Writes the code-page-437 8 x 8 font as a C++ source file, from the system's console fonts:
# cp865-8x8 is code page 437 at every code but 0x9B, 0x9D and 0xAF; the glyphs code page 437
# has there (cent, yen, right guillemet) stand in cp850-8x8 at 0xBD, 0xBE and 0xAF.
#
#   cmake -DCP865=... -DCP850=... -DWORK=dir -DOUT=file.cpp -P make_font.cmake

foreach(var CP865 CP850 WORK OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "make_font.cmake needs -D${var}=...")
    endif()
endforeach()

function(read_psf1 gz_file out_var)
    get_filename_component(name "${gz_file}" NAME_WE)
    set(raw "${WORK}/${name}.psf")
    execute_process(COMMAND gzip -dc "${gz_file}" OUTPUT_FILE "${raw}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cannot decompress ${gz_file} (install the console-data package)")
    endif()
    file(READ "${raw}" hex HEX)
    string(SUBSTRING "${hex}" 0 8 header)
    # PSF1: magic 36 04, mode, height 8; then 256 glyphs of 8 bytes.
    if(NOT header MATCHES "^3604..08$")
        message(FATAL_ERROR "${gz_file} is not an 8-pixel-high PSF1 font (header ${header})")
    endif()
    string(LENGTH "${hex}" length)
    if(length LESS 4104)  # (4 + 256 * 8) bytes as hex digits
        message(FATAL_ERROR "${gz_file} holds fewer than 256 glyphs")
    endif()
    string(SUBSTRING "${hex}" 8 4096 glyphs)
    set(${out_var} "${glyphs}" PARENT_SCOPE)
endfunction()

read_psf1("${CP865}" base)
read_psf1("${CP850}" extra)

function(glyph_hex font code out_var)
    math(EXPR at "${code} * 16")
    string(SUBSTRING "${font}" ${at} 16 g)
    set(${out_var} "${g}" PARENT_SCOPE)
endfunction()

set(body "")
foreach(code RANGE 0 255)
    if(code EQUAL 155)      # 0x9B cent
        glyph_hex("${extra}" 189 g)
    elseif(code EQUAL 157)  # 0x9D yen
        glyph_hex("${extra}" 190 g)
    elseif(code EQUAL 175)  # 0xAF right guillemet
        glyph_hex("${extra}" 175 g)
    else()
        glyph_hex("${base}" ${code} g)
    endif()
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${g}")
    string(APPEND body "    {{${bytes}}},\n")
endforeach()

file(WRITE "${OUT}.tmp"
"// Generated at build time from the system's console fonts; do not edit.
#include \"console/font.hpp\"

namespace zumplek {

const std::array<std::array<std::uint8_t, 8>, 256> FONT_GLYPHS = {{
${body}}};

}  // namespace zumplek
")
file(RENAME "${OUT}.tmp" "${OUT}")
