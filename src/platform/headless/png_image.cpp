#include "platform/headless/png_image.hpp"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/files/output_file.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

std::string failure(const std::string& path, const char* cause) {
    return tr_fill("cannot write {file}: {cause}", {{"file", path}, {"cause", cause}});
}

// The frame as the bytes of an indexed PNG; false with `cause` set when libpng fails.
bool encode_indexed(const Frame& frame, std::vector<std::uint8_t>& bytes, std::string& cause) {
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

    // Asked for the size first, then written into a buffer of that size.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), Frame::WIDTH,
                                  colormap)) {
        bytes.resize(size);
        if (png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), Frame::WIDTH,
                                      colormap)) {
            bytes.resize(size);
            return true;
        }
    }
    cause = image.message;
    png_image_free(&image);
    return false;
}

}  // namespace

bool write_frame_png(const Frame& frame, const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string cause;
    if (!encode_indexed(frame, bytes, cause)) {
        error = failure(path, cause.c_str());
        return false;
    }
    try {
        // TRANSLATORS: comes before the file's name in "cannot write {file}: {cause}".
        OutputFile file(path, tr("the snapshot"));
        file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        file.commit();
    } catch (const OutputFileError& failed) {
        error = failed.what();
        return false;
    }
    return true;
}

}  // namespace zumplek
