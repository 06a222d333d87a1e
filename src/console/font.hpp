// The 8 x 8 glyphs of code page 437, generated at build time from the system's console fonts.
#pragma once

#include <array>
#include <cstdint>

namespace zumplek {

// FONT_GLYPHS[code][y] is row y (0 at the top) of the glyph; bit 7 is the leftmost pixel.
extern const std::array<std::array<std::uint8_t, 8>, 256> FONT_GLYPHS;

}  // namespace zumplek
