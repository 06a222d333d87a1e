#include "tools/icon_image.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "console/font.hpp"
#include "console/screen.hpp"

namespace zumplek {

namespace {

// The layout in units of a 48-pixel icon.
constexpr double DESIGN_SIZE = 48;
constexpr double TILE_INSET = 2;  // the transparent margin around the tile
constexpr double TILE_RADIUS = 6;
constexpr double OUTER_LINE = 5;  // where each frame line begins, from the icon's edge
constexpr double INNER_LINE = 9;
constexpr double LINE_WIDTH = 2;
constexpr int SUBSAMPLES = 4;  // per pixel and axis, for the antialiased edges
constexpr unsigned char LETTER = 'Z';
// The title screen's colour numbers.
constexpr int TILE_COLOUR = 14;
constexpr int FRAME_COLOUR = 5;
constexpr int LETTER_COLOUR = 4;

using Glyph = std::array<std::uint8_t, 8>;

bool inked(const Glyph& glyph, int column, int row) {
    return column >= 0 && column < 8 && row >= 0 && row < 8 &&
           (glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0;
}

bool in_rounded_tile(double x, double y) {
    const double low = TILE_INSET + TILE_RADIUS;
    const double high = DESIGN_SIZE - TILE_INSET - TILE_RADIUS;
    const double dx = std::max({low - x, x - high, 0.0});
    const double dy = std::max({low - y, y - high, 0.0});
    return x >= TILE_INSET && x <= DESIGN_SIZE - TILE_INSET && y >= TILE_INSET &&
           y <= DESIGN_SIZE - TILE_INSET && dx * dx + dy * dy <= TILE_RADIUS * TILE_RADIUS;
}

// On the outline, `LINE_WIDTH` wide, of the square inset by `inset` from each edge.
bool on_frame_line(double x, double y, double inset) {
    const double far = DESIGN_SIZE - inset;
    const bool inside_outer = x >= inset && x < far && y >= inset && y < far;
    const bool inside_inner = x >= inset + LINE_WIDTH && x < far - LINE_WIDTH &&
                              y >= inset + LINE_WIDTH && y < far - LINE_WIDTH;
    return inside_outer && !inside_inner;
}

// The bounding box of the glyph's inked pixels, in font pixels, so that the ink is centred.
struct InkBox {
    int left = 8, top = 8, right = -1, bottom = -1;
};

InkBox ink_box(const Glyph& glyph) {
    InkBox box;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (inked(glyph, column, row)) {
                box.left = std::min(box.left, column);
                box.right = std::max(box.right, column);
                box.top = std::min(box.top, row);
                box.bottom = std::max(box.bottom, row);
            }
    return box;
}

}  // namespace

std::vector<std::uint8_t> draw_icon(int size) {
    const Glyph& glyph = FONT_GLYPHS[LETTER];
    const InkBox box = ink_box(glyph);
    const int scale = size / 16;  // icon pixels per font pixel
    // The letter's origin, in whole icon pixels so that every font pixel covers whole pixels.
    const int letter_x = (size - (box.right - box.left + 1) * scale) / 2 - box.left * scale;
    const int letter_y = (size - (box.bottom - box.top + 1) * scale) / 2 - box.top * scale;
    const double units = DESIGN_SIZE / size;

    auto colour_at = [&](double px, double py) -> std::optional<Rgb> {
        const double x = px * units;
        const double y = py * units;
        if (!in_rounded_tile(x, y)) return std::nullopt;
        const int column = static_cast<int>(std::floor((px - letter_x) / scale));
        const int row = static_cast<int>(std::floor((py - letter_y) / scale));
        if (inked(glyph, column, row)) return STANDARD_COLOURS[LETTER_COLOUR];
        if (on_frame_line(x, y, OUTER_LINE) || on_frame_line(x, y, INNER_LINE))
            return STANDARD_COLOURS[FRAME_COLOUR];
        return STANDARD_COLOURS[TILE_COLOUR];
    };

    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double red = 0, green = 0, blue = 0, covered = 0;
            for (int sy = 0; sy < SUBSAMPLES; ++sy) {
                for (int sx = 0; sx < SUBSAMPLES; ++sx) {
                    const auto colour =
                        colour_at(x + (sx + 0.5) / SUBSAMPLES, y + (sy + 0.5) / SUBSAMPLES);
                    if (!colour) continue;
                    red += colour->r;
                    green += colour->g;
                    blue += colour->b;
                    covered += 1;
                }
            }
            if (covered == 0) {
                rgba.insert(rgba.end(), {0, 0, 0, 0});
                continue;
            }
            for (const double sum : {red, green, blue}) {
                rgba.push_back(static_cast<std::uint8_t>(std::lround(sum / covered)));
            }
            rgba.push_back(
                static_cast<std::uint8_t>(std::lround(255 * covered / (SUBSAMPLES * SUBSAMPLES))));
        }
    }
    return rgba;
}

}  // namespace zumplek
