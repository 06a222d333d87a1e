#include "platform/png_image.hpp"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/translation.hpp"

namespace zumplek {

namespace {

std::string failure(const std::string& path, const char* cause) {
    return tr_fill("cannot write {file}: {cause}", {{"file", path}, {"cause", cause}});
}

// Writes the frame through an open file; false with `cause` set when libpng or the file fails.
bool write_indexed(const Frame& frame, std::FILE* file, std::string& cause) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = Frame::WIDTH;
    image.height = Frame::HEIGHT;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(frame.palette.size());

    std::uint8_t colormap[16 * 3];
    for (std::size_t i = 0; i < frame.palette.size(); ++i) {
        colormap[i * 3] = frame.palette[i].r;
        colormap[i * 3 + 1] = frame.palette[i].g;
        colormap[i * 3 + 2] = frame.palette[i].b;
    }
    // Colour numbers above 15 cannot occur in a frame; masking keeps libpng's indices valid.
    std::array<std::uint8_t, Frame::WIDTH * Frame::HEIGHT> indices;
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(frame.pixels[i] & 0x0F);

    errno = 0;
    if (!png_image_write_to_stdio(&image, file, 0, indices.data(), Frame::WIDTH, colormap)) {
        cause = errno != 0 ? std::strerror(errno) : image.message;
        png_image_free(&image);
        return false;
    }
    if (std::fflush(file) != 0 || std::ferror(file)) {
        cause = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool write_frame_png(const Frame& frame, const std::string& path, std::string& error) {
    // Written under a temporary name and renamed, so a failed write never leaves a partial
    // file under the final name.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    std::string cause;
    bool written = write_indexed(frame, file, cause);
    if (std::fclose(file) != 0 && written) {
        cause = std::strerror(errno);
        written = false;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        cause = std::strerror(errno);
        written = false;
    }
    if (!written) {
        std::remove(temporary.c_str());
        error = failure(path, cause.c_str());
    }
    return written;
}

}  // namespace zumplek
