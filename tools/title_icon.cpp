// Makes the program's desktop icon from a snapshot of the title screen: the framed box in the
// middle of the screen, shown at the screen's 4:3 proportions, on a square of the title's
// background colour, scaled down by averaging the pixels each icon pixel covers.
//
//   zumplek_title_icon TITLE.png ICON.png SIZE
//
// Run by the build for each icon size; not installed.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/png_image.hpp"

namespace {

using zumplek::RgbImage;

// The part of the 320 x 200 title screen that the icon shows: the frame with the subject, the
// title and the grade (x 66 to 246, y 42 to 132), and a margin of half a text cell around it.
constexpr int CROP_X = 62;
constexpr int CROP_Y = 38;
constexpr int CROP_WIDTH = 189;
constexpr int CROP_HEIGHT = 99;
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
// A 320 x 200 screen fills a 4:3 display, so each pixel is 1.2 times as tall as it is wide.
constexpr double PIXEL_HEIGHT = 1.2;
constexpr int MIN_SIZE = 16;
constexpr int MAX_SIZE = 1024;

struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The screen pixel at (x, y) of the crop, or the background outside it.
zumplek::Rgb crop_pixel(const RgbImage& screen, int x, int y) {
    if (x < 0 || y < 0 || x >= CROP_WIDTH || y >= CROP_HEIGHT) return screen.at(CROP_X, CROP_Y);
    return screen.at(CROP_X + x, CROP_Y + y);
}

// The average colour over the crop's area [x0, x1) x [y0, y1), in crop pixels.
Colour average(const RgbImage& screen, double x0, double x1, double y0, double y1) {
    Colour sum;
    double total = 0;
    for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y) {
        const double height = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
        for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
            const double weight =
                height * (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x)));
            const zumplek::Rgb pixel = crop_pixel(screen, x, y);
            sum.red += weight * pixel.r;
            sum.green += weight * pixel.g;
            sum.blue += weight * pixel.b;
            total += weight;
        }
    }
    return {sum.red / total, sum.green / total, sum.blue / total};
}

// The icon as rows of 8-bit RGB: the crop centred on the square, scaled to fit it.
std::vector<png_byte> make_icon(const RgbImage& screen, int size) {
    const double shown_height = CROP_HEIGHT * PIXEL_HEIGHT;
    const double scale = size / std::max<double>(CROP_WIDTH, shown_height);  // icon px per px
    const double left = (size - CROP_WIDTH * scale) / 2;
    const double top = (size - shown_height * scale) / 2;
    const double step_x = 1 / scale;
    const double step_y = 1 / (scale * PIXEL_HEIGHT);
    std::vector<png_byte> rgb;
    rgb.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
    for (int y = 0; y < size; ++y) {
        const double y0 = (y - top) * step_y;
        for (int x = 0; x < size; ++x) {
            const double x0 = (x - left) * step_x;
            const Colour colour = average(screen, x0, x0 + step_x, y0, y0 + step_y);
            for (const double channel : {colour.red, colour.green, colour.blue}) {
                rgb.push_back(static_cast<png_byte>(std::clamp(std::lround(channel), 0L, 255L)));
            }
        }
    }
    return rgb;
}

bool write_rgb_png(const std::string& path, int size, const std::vector<png_byte>& rgb,
                   std::string& error) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               &std::fclose);
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = path + ": the PNG could not be written";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(size) * 3;
    for (int y = 0; y < size; ++y) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: zumplek_title_icon TITLE.png ICON.png SIZE\n";
        return 2;
    }
    const std::string_view size_text = argv[3];
    int size = 0;
    const auto parsed =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    if (parsed.ec != std::errc() || parsed.ptr != size_text.data() + size_text.size() ||
        size < MIN_SIZE || size > MAX_SIZE) {
        std::cerr << "zumplek_title_icon: the size must be a number of pixels from " << MIN_SIZE
                  << " to " << MAX_SIZE << '\n';
        return 2;
    }
    RgbImage screen;
    std::string error;
    if (!zumplek::read_png(argv[1], screen, error)) {
        std::cerr << "zumplek_title_icon: " << error << '\n';
        return 1;
    }
    if (screen.width != SCREEN_WIDTH || screen.height != SCREEN_HEIGHT) {
        std::cerr << "zumplek_title_icon: " << argv[1] << " is not a 320 x 200 snapshot\n";
        return 1;
    }
    if (!write_rgb_png(argv[2], size, make_icon(screen, size), error)) {
        std::cerr << "zumplek_title_icon: " << error << '\n';
        return 1;
    }
    return 0;
}
