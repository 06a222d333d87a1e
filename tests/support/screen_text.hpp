// Reading text back from the screen model, for tests: each 8 x 8 cell is matched against the
// font's glyphs, so a check sees what the pupil sees rather than the editor's private state.
#pragma once

#include <cstdint>
#include <string>

#include "console/font.hpp"
#include "console/screen.hpp"

namespace zumplek::testing {

inline int cell_pixel(const ScreenState& screen, int row, int column, int x, int y) {
    const int px = (column - 1) * 8 + x;
    const int py = (row - 1) * 8 + y;
    return screen.pixels[static_cast<std::size_t>(py * SCREEN_WIDTH + px)];
}

// The colour number of the cell's set pixels (the first non-zero one), or 0 for a blank cell.
inline int cell_colour(const ScreenState& screen, int row, int column) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (const int c = cell_pixel(screen, row, column, x, y)) return c;
    return 0;
}

// The code whose glyph the cell shows (pixels of colour number 0 are unset, all others set):
// ' ' for a blank cell, '?' with the high bit clear never matches, so unknown shapes read 0.
inline std::uint8_t cell_code(const ScreenState& screen, int row, int column) {
    std::array<std::uint8_t, 8> shape{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (cell_pixel(screen, row, column, x, y) != 0)
                shape[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    if (shape == std::array<std::uint8_t, 8>{}) return ' ';
    for (int code = 1; code < 256; ++code)
        if (FONT_GLYPHS[static_cast<std::size_t>(code)] == shape)
            return static_cast<std::uint8_t>(code);
    return 0;
}

// The row's 40 cells as code-page-437 bytes, trailing blanks removed.
inline std::string row_text(const ScreenState& screen, int row) {
    std::string out;
    for (int column = 1; column <= TEXT_COLUMNS; ++column)
        out += static_cast<char>(cell_code(screen, row, column));
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

// The row as UTF-8, for readable failure messages and comparisons with literals.
inline std::string row_utf8(const ScreenState& screen, int row) {
    return Text::from_bytes(row_text(screen, row)).to_utf8();
}

}  // namespace zumplek::testing
