// Writes the desktop icons into an icon theme's folder, FOLDER/SIZExSIZE/apps/zumplek.png for
// each of ICON_SIZES. The package installs the committed copies in packaging/icons/hicolor, so
// the build never runs this; after changing the drawing, make them again with
//   cmake --build build --target icons
#include <png.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "tools/icon_image.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_icons FOLDER\n";
        return 2;
    }
    for (const int size : zumplek::ICON_SIZES) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string path = (folder / "zumplek.png").string();
        const auto rgba = zumplek::draw_icon(size);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(size);
        image.height = static_cast<png_uint_32>(size);
        image.format = PNG_FORMAT_RGBA;
        if (error || !png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
            std::cerr << "make_icons: cannot write " << path << ": "
                      << (error ? error.message() : image.message) << '\n';
            png_image_free(&image);
            return 1;
        }
    }
    return 0;
}
