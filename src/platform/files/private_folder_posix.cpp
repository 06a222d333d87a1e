/*
 * Makes the folder with mkdtemp and returns its path or the error's text.
 */
#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "platform/files/private_folder.hpp"

namespace zumplek {

std::variant<std::filesystem::path, std::string> make_private_folder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return error.message();
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // Overwrites the X's in place, so pattern holds the real name afterwards; the mode is 0700.
    if (::mkdtemp(pattern.data()) == nullptr) return std::string(std::strerror(errno));
    return std::filesystem::path(pattern);
}

}  // namespace zumplek
