/*
 * Tests the glyph table and the PNG files made from a rendered screen. The Font tests look for
 * blank or repeated glyphs and compare the table with the base font left by the build. The
 * FramePng tests cover a drawn screen, written and read back, whose pixels must match values
 * worked out here from the glyph bits, and the failures of writing and reading. Each of them has
 * its own TempDir, so counting the entries shows whether a write left a stray file.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "console/font.hpp"
#include "console/screen.hpp"
#include "platform/headless/png_image.hpp"
#include "support/png_read.hpp"

namespace zumplek {
namespace {

namespace fs = std::filesystem;

using Glyph = std::array<std::uint8_t, 8>;

bool blank(const Glyph& glyph) {
    return glyph == Glyph{};
}

// A directory of its own under the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X's in place, so it needs a writable string that ends in
        // them.
        std::string pattern = (fs::temp_directory_path() / "zumplek-png-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const char* name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(Font, EveryCodeThatHasAShapeShowsADistinctGlyph) {
    std::set<Glyph> seen;
    for (int code = 0; code < 256; ++code) {
        const Glyph& glyph = FONT_GLYPHS[static_cast<std::size_t>(code)];
        // These three must be blank and stay out of the set, where equal glyphs would count as
        // repeats.
        if (code == 0 || code == 32 || code == 255) {
            EXPECT_TRUE(blank(glyph)) << code;
            continue;
        }
        EXPECT_FALSE(blank(glyph)) << code;
        EXPECT_TRUE(seen.insert(glyph).second) << "glyph of " << code << " repeats another";
    }
}

TEST(Font, CentYenAndGuillemetReplaceTheBaseFontsLetters) {
    // The base font as the build decompressed it: a 4-byte header, then 256 glyphs of 8 bytes.
    std::ifstream in(ZUMPLEK_BINARY_DIR "/generated/cp865-8x8.psf", std::ios::binary);
    ASSERT_TRUE(in) << "the decompressed base font is missing";
    const std::vector<char> psf{std::istreambuf_iterator<char>(in), {}};
    // Checked before base() indexes the data, which needs 4 + 256 * 8 = 2052 bytes.
    ASSERT_GE(psf.size(), 4u + 256 * 8);
    const auto base = [&](int code) {
        Glyph g;
        for (std::size_t y = 0; y < 8; ++y)
            g[y] = static_cast<std::uint8_t>(psf[4 + static_cast<std::size_t>(code) * 8 + y]);
        return g;
    };
    for (int code = 0; code < 256; ++code) {
        const bool replaced = code == 0x9B || code == 0x9D || code == 0xAF;
        // Tests both ways: the three codes must differ from the base font and the others must
        // match it.
        EXPECT_EQ(FONT_GLYPHS[static_cast<std::size_t>(code)] != base(code), replaced) << code;
    }
    // The cent sign's stroke stands above and below its "c"; » is « mirrored.
    EXPECT_NE(FONT_GLYPHS[0x9B][0], 0);
    EXPECT_NE(FONT_GLYPHS[0x9B][7], 0);
    for (std::size_t y = 0; y < 8; ++y) {
        std::uint8_t mirrored = 0;
        // The pixel x places from the left moves to x places from the right, so 0b11000000 becomes
        // 0b00000011.
        for (int x = 0; x < 8; ++x)
            if (FONT_GLYPHS[0xAE][y] & (0x80 >> x)) mirrored |= static_cast<std::uint8_t>(1 << x);
        EXPECT_EQ(FONT_GLYPHS[0xAF][y], mirrored) << "row " << y;
    }
}

TEST(FramePng, TextThroughTheFontRoundTrips) {
    ScreenState screen;
    clear_screen(screen);
    set_screen_mode(screen, GRAPHICS_MODE);
    set_color(screen, 14, 1);
    locate(screen, 3, 5);
    const Text text = "KÉMIA ║"_t;
    print_text(screen, text, EndLine::no);
    // Fills only the bottom pixel row, so a picture that is cut short or upside down fails below.
    draw_rectangle(screen, 0, 199, 319, 199, 12, Fill::filled);

    const TempDir dir;
    const std::string path = (dir / "frame.png").string();
    std::string error;
    ASSERT_TRUE(write_frame_png(render_frame(screen), path, error)) << error;
    // The one entry is frame.png; a temporary file left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // Indexed, with the 16 colours.
    png_image header{};
    // libpng's simplified API wants the version set before the read begins.
    header.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&header, path.c_str())) << header.message;
    EXPECT_TRUE(header.format & PNG_FORMAT_FLAG_COLORMAP);
    EXPECT_EQ(header.colormap_entries, 16u);
    png_image_free(&header);

    RgbImage image;
    ASSERT_TRUE(read_png(path, image, error)) << error;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    const Rgb yellow = STANDARD_COLOURS[14];
    const Rgb blue = STANDARD_COLOURS[1];  // colour 0 shows the background
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Cells are 8 by 8 pixels and counted from 1: x = 32 is in column 5, y = 16 in row 3.
            const int column = x / 8 + 1;
            const int row = y / 8 + 1;
            Rgb expected = blue;
            if (y == 199) {
                expected = STANDARD_COLOURS[12];
            } else if (row == 3 && column >= 5 && column < 5 + static_cast<int>(text.size())) {
                const auto code = text[static_cast<std::size_t>(column - 5)];
                if (FONT_GLYPHS[code][static_cast<std::size_t>(y % 8)] & (0x80 >> (x % 8)))
                    expected = yellow;
            }
            // ASSERT stops at the first wrong pixel; EXPECT could report up to 64000.
            ASSERT_EQ(image.at(x, y), expected) << x << "," << y;
        }
}

TEST(FramePng, ErrorsNameTheFileAndTheCause) {
    const TempDir dir;
    const std::string missing_dir = (dir / "no-such-dir" / "frame.png").string();
    std::string error;
    EXPECT_FALSE(write_frame_png(Frame{}, missing_dir, error));
    EXPECT_NE(error.find(missing_dir), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    RgbImage image;
    // Cleared so that the message of the call before cannot satisfy the next check.
    error.clear();
    EXPECT_FALSE(read_png(missing_dir, image, error));
    EXPECT_NE(error.find(missing_dir), std::string::npos) << error;

    const std::string not_png = (dir / "not.png").string();
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // read_png opens it.
    std::ofstream(not_png) << "plain text, not an image";
    error.clear();
    EXPECT_FALSE(read_png(not_png, image, error));
    EXPECT_NE(error.find(not_png), std::string::npos) << error;
}

TEST(FramePng, AFailedWriteLeavesNoPartialFile) {
    const TempDir dir;
    const fs::path blocked = dir / "blocked.png";
    fs::create_directory(blocked);  // a directory under the final name: the rename must fail
    std::string error;
    EXPECT_FALSE(write_frame_png(Frame{}, blocked.string(), error));
    EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(blocked));
    // The one entry is the blocking directory itself, so whatever was written before the failure
    // is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zumplek
