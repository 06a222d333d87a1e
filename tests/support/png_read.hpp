// Reading PNG files back as RGB, for the tests and for comparing a real window with a replay.
// The program itself only writes PNGs (platform/png_image.hpp).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads any PNG as 8-bit RGB. Returns false and sets `error` (naming the file and the cause)
// when it cannot.
bool read_png(const std::string& path, RgbImage& image, std::string& error);

}  // namespace zumplek
