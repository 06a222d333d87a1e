/*
 * Frames are saved as palette PNGs and PNGs are loaded as RGB pixels, both through libpng's
 * simplified API. Saving goes to a temporary file that is renamed only after the write and the
 * close have both succeeded. Both directions report failure through one message builder, which
 * names the path the caller gave and the cause.
 */
#include "platform/png_image.hpp"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "text/translation.hpp"

namespace zumplek {

namespace {

// Closes the file on every path out of a function.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};

enum class Access { read, write };

std::string failure(Access access, const std::string& path, const char* cause) {
    return tr_fill(
        access == Access::read ? "cannot read {file}: {cause}" : "cannot write {file}: {cause}",
        {{"file", path}, {"cause", cause}});
}

// Writes the frame through an open file; false with `cause` set when libpng or the file fails.
bool write_indexed(const Frame& frame, std::FILE* file, std::string& cause) {
    // libpng needs the structure zeroed and its version set before any call. The colormap format
    // then means one index byte per pixel, with the colours in a separate table.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = Frame::WIDTH;
    image.height = Frame::HEIGHT;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(frame.palette.size());

    // Three bytes per colour, so colour 2 fills bytes 6 to 8.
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

    // Cleared so that a nonzero value after a failure comes from this write; with errno still 0,
    // libpng's own message is the cause.
    errno = 0;
    if (!png_image_write_to_stdio(&image, file, 0, indices.data(), Frame::WIDTH, colormap)) {
        cause = errno != 0 ? std::strerror(errno) : image.message;
        png_image_free(&image);
        return false;
    }
    // Buffered bytes may reach the disk only here, so a full disk can show up after libpng has
    // reported success.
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
        error = failure(Access::write, path, std::strerror(errno));
        return false;
    }
    std::string cause;
    bool written = write_indexed(frame, file, cause);
    // The file is closed on either outcome, but a close error becomes the cause only if nothing
    // failed earlier.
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
        error = failure(Access::write, path, cause.c_str());
    }
    return written;
}

bool read_png(const std::string& path, RgbImage& image, std::string& error) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = failure(Access::read, path, std::strerror(errno));
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // This call reads the header and fills in width and height, which size the buffer below; the
    // output format is chosen between the two read calls.
    if (!png_image_begin_read_from_stdio(&png, file.get())) {
        error = failure(Access::read, path, png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<Rgb> pixels(static_cast<std::size_t>(png.width) * png.height);
    static_assert(sizeof(Rgb) == 3, "Rgb must be three packed bytes to receive libpng rows");
    // A row stride of 0 means tightly packed rows. With no background given, transparent pixels
    // are blended onto the buffer, which starts as zeros, so they come out over black.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = failure(Access::read, path, png.message);
        png_image_free(&png);
        return false;
    }
    // The caller's image is changed only from here on, so a failed read leaves it as it was.
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels = std::move(pixels);
    return true;
}

}  // namespace zumplek
