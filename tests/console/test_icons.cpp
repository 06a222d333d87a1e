// The desktop icons: the committed images are what the icon tool draws, on a transparent
// square, with the font's letter sharp at every size.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/font.hpp"
#include "console/screen.hpp"
#include "tools/icon_image.hpp"

namespace zumplek {
namespace {

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel pixel(const std::vector<std::uint8_t>& rgba, int size, int x, int y) {
    const auto i = static_cast<std::size_t>(y * size + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::string committed(int size) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    return std::string(ZUMPLEK_SOURCE_DIR) + "/packaging/icons/hicolor/" + name +
           "/apps/zumplek.png";
}

TEST(Icons, TheCommittedImagesAreWhatTheToolDraws) {
    for (const int size : ICON_SIZES) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string path = committed(size);
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
        ASSERT_EQ(image.width, static_cast<png_uint_32>(size)) << path;
        ASSERT_EQ(image.height, static_cast<png_uint_32>(size)) << path;
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) << path;
        EXPECT_TRUE(read == draw_icon(size))
            << path << " is out of date: cmake --build build --target icons";
    }
}

TEST(Icons, TheTileStandsOnATransparentSquare) {
    for (const int size : ICON_SIZES) {
        const auto rgba = draw_icon(size);
        for (const auto& [x, y] : {std::pair{0, 0},
                                   {size - 1, 0},
                                   {0, size - 1},
                                   {size - 1, size - 1},
                                   {size / 2, 0},
                                   {0, size / 2}})
            EXPECT_EQ(pixel(rgba, size, x, y).a, 0) << size << ": " << x << "," << y;
        EXPECT_EQ(pixel(rgba, size, size / 2, size / 2).a, 255) << size;
        const Pixel inside = pixel(rgba, size, size / 8, size / 2);  // between frame and letter
        EXPECT_EQ(inside.a, 255) << size;
    }
}

TEST(Icons, TheLetterIsTheFontsZInWholeSquaresOfPixels) {
    const auto& glyph = FONT_GLYPHS['Z'];
    int inked = 0;
    std::uint8_t columns = 0;  // the columns that any row inks
    for (const auto row : glyph) {
        inked += std::popcount(row);
        columns |= row;
    }
    const int ink_width = 8 - std::countl_zero(columns) - std::countr_zero(columns);
    const Rgb red = STANDARD_COLOURS[4];
    for (const int size : ICON_SIZES) {
        const auto rgba = draw_icon(size);
        const int scale = size / 16;
        int count = 0, left = size, right = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const Pixel p = pixel(rgba, size, x, y);
                if (p.r != red.r || p.g != red.g || p.b != red.b || p.a != 255) continue;
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        // Every font pixel a whole scale x scale square, none blended with the tile.
        EXPECT_EQ(count, inked * scale * scale) << size;
        // As wide as the glyph's ink at the whole scale (21 px of 48 for seven font pixels),
        // and centred.
        EXPECT_EQ(right - left + 1, ink_width * scale) << size;
        EXPECT_LE(std::abs(left - (size - 1 - right)), 1) << size;
    }
}

}  // namespace
}  // namespace zumplek
