/*
 * Decodes a PNG through libpng's simplified API in two steps, the header first for the size and
 * then the pixels. The pixels go into a local buffer, and `image` is assigned only once both steps
 * have succeeded, so a failed read leaves the caller's image as it was.
 */
#include "support/png_read.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zumplek {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};

std::string failure(const std::string& path, const char* cause) {
    return "cannot read " + path + ": " + cause;
}

}  // namespace

bool read_png(const std::string& path, RgbImage& image, std::string& error) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, file.get())) {
        error = failure(path, png.message);
        return false;
    }
    // Set between the two calls, this makes libpng convert palette, grey or 16-bit files to three
    // bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<Rgb> pixels(static_cast<std::size_t>(png.width) * png.height);
    static_assert(sizeof(Rgb) == 3, "Rgb must be three packed bytes to receive libpng rows");
    // A row stride of 0 means rows packed without gaps, as RgbImage::at() expects.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = failure(path, png.message);
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels = std::move(pixels);
    return true;
}

}  // namespace zumplek
