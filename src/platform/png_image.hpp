// PNG files of the screen: snapshots written by the headless backend, and reading them back
// (tests, and comparing a real window with a replay).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek {

// Writes `frame` as a 320 x 200 indexed PNG holding its 16 colours. Returns false and sets
// `error` (naming the file and the cause) when the file cannot be written.
bool write_frame_png(const Frame& frame, const std::string& path, std::string& error);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads any PNG as 8-bit RGB. Returns false and sets `error` when it cannot.
bool read_png(const std::string& path, RgbImage& image, std::string& error);

}  // namespace zumplek
