// Scales a screenshot of the drill's window back to the 320 x 200 screen and compares it with a
// snapshot of the headless replay, pixel for pixel.
//
//   window_picture SHOT.png REPLAY.png OUT.png [--mask ROW:FIRST-LAST]...
//
// The window shows the screen at 4:3, as large as fits, centred between black bars, every
// source pixel the same size. The picture's rectangle is worked out here from the screenshot's
// size alone (not with the program's own layout code), every pixel outside it must be black,
// and each source pixel is read at its centre. A mask names text cells (rows and columns
// counted from 1, as the drill's screen does) that are left out of the comparison, for texts
// that depend on the clock. The scaled picture is written to OUT.png either way.
// Exit status: 0 the pictures match, 1 they differ, 2 a file could not be read or written.
#include <png.h>

#include <charconv>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "support/png_read.hpp"

namespace {

using zumplek::Rgb;
using zumplek::RgbImage;

constexpr int WIDTH = zumplek::Frame::WIDTH;
constexpr int HEIGHT = zumplek::Frame::HEIGHT;
constexpr int CELL = 8;

struct Rect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The largest 4:3 rectangle centred in a `w` x `h` output.
Rect picture_rect(int w, int h) {
    if (w * 3 <= h * 4) {
        const int height = w * 3 / 4;
        return {0, (h - height) / 2, w, height};
    }
    const int width = h * 4 / 3;
    return {(w - width) / 2, 0, width, h};
}

struct CellMask {
    int row, first_column, last_column;
};

bool parse_int(std::string_view text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// "ROW:FIRST-LAST", e.g. "10:3-10".
bool parse_mask(std::string_view text, CellMask& mask) {
    const std::size_t colon = text.find(':');
    const std::size_t dash = text.find('-', colon == std::string_view::npos ? 0 : colon);
    if (colon == std::string_view::npos || dash == std::string_view::npos) return false;
    return parse_int(text.substr(0, colon), mask.row) &&
           parse_int(text.substr(colon + 1, dash - colon - 1), mask.first_column) &&
           parse_int(text.substr(dash + 1), mask.last_column);
}

bool masked(const std::vector<CellMask>& masks, int x, int y) {
    const int row = y / CELL + 1;
    const int column = x / CELL + 1;
    for (const CellMask& mask : masks) {
        if (row == mask.row && column >= mask.first_column && column <= mask.last_column) {
            return true;
        }
    }
    return false;
}

bool same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool write_rgb_png(const std::string& path, const std::vector<Rgb>& pixels) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = WIDTH;
    png.height = HEIGHT;
    png.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), WIDTH * 3, nullptr) != 0;
    if (!written) std::fprintf(stderr, "window_picture: cannot write %s\n", path.c_str());
    png_image_free(&png);
    return written;
}

int usage() {
    std::fprintf(stderr,
                 "usage: window_picture SHOT.png REPLAY.png OUT.png [--mask ROW:FIRST-LAST]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    std::vector<CellMask> masks;
    for (int i = 4; i < argc; i += 2) {  // each mask is "--mask" and its cells
        CellMask mask{};
        if (std::string_view(argv[i]) != "--mask" || i + 1 >= argc ||
            !parse_mask(argv[i + 1], mask)) {
            return usage();
        }
        masks.push_back(mask);
    }

    RgbImage shot;
    RgbImage replay;
    std::string error;
    if (!zumplek::read_png(argv[1], shot, error) || !zumplek::read_png(argv[2], replay, error)) {
        std::fprintf(stderr, "window_picture: %s\n", error.c_str());
        return 2;
    }
    if (replay.width != WIDTH || replay.height != HEIGHT) {
        std::fprintf(stderr, "window_picture: %s is %dx%d, not %dx%d\n", argv[2], replay.width,
                     replay.height, WIDTH, HEIGHT);
        return 2;
    }

    const Rect rect = picture_rect(shot.width, shot.height);
    bool matches = rect.w >= WIDTH && rect.h >= HEIGHT;
    if (!matches) {
        std::printf("the window (%dx%d) is smaller than the screen\n", shot.width, shot.height);
    }

    // The bars: black wherever the picture is not.
    int bar_faults = 0;
    for (int y = 0; matches && y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Rgb c = shot.at(x, y);
            if (rect.contains(x, y) || same(c, Rgb{0, 0, 0})) continue;
            if (bar_faults++ == 0) {
                std::printf("the bar outside the picture %dx%d+%d+%d is not black at (%d,%d)\n",
                            rect.w, rect.h, rect.x, rect.y, x, y);
            }
        }
    }
    if (bar_faults > 0) matches = false;

    // Each source pixel at its centre.
    std::vector<Rgb> scaled(static_cast<std::size_t>(WIDTH) * HEIGHT, Rgb{0, 0, 0});
    std::set<std::pair<int, int>> differing_cells;
    int differing_pixels = 0;
    for (int y = 0; rect.w >= WIDTH && y < HEIGHT; ++y) {
        const int sy = rect.y + (2 * y + 1) * rect.h / (2 * HEIGHT);
        for (int x = 0; x < WIDTH; ++x) {
            const int sx = rect.x + (2 * x + 1) * rect.w / (2 * WIDTH);
            const Rgb c = shot.at(sx, sy);
            scaled[static_cast<std::size_t>(y * WIDTH + x)] = c;
            if (masked(masks, x, y) || same(c, replay.at(x, y))) continue;
            ++differing_pixels;
            differing_cells.insert({y / CELL + 1, x / CELL + 1});
        }
    }
    if (differing_pixels > 0) {
        matches = false;
        std::printf("%d pixels differ from the replay, in %zu cells (row,column):",
                    differing_pixels, differing_cells.size());
        int shown = 0;
        for (const auto& [row, column] : differing_cells) {
            if (shown++ == 12) {
                std::printf(" ...");
                break;
            }
            std::printf(" (%d,%d)", row, column);
        }
        std::printf("\n");
    }

    if (!write_rgb_png(argv[3], scaled)) return 2;
    return matches ? 0 : 1;
}
