/*
 * Tries random names until CreateDirectoryW makes a new folder, then returns its path, or the
 * cause of failure.
 */
#include <windows.h>

#include <random>

#include "platform/files/private_folder.hpp"
#include "platform/files/utf8_path.hpp"
#include "platform/files/windows_text.hpp"

namespace zumplek {

// Under %TEMP%, which is in the user's own profile and so the user's alone.
std::variant<std::filesystem::path, std::string> make_private_folder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return error.message();
    std::random_device source;
    // Starts as the retry condition, so that the loop is entered.
    DWORD failure = ERROR_ALREADY_EXISTS;
    // Only a taken name earns another try, up to 100 in all; another error ends the loop.
    for (int attempt = 0; attempt < 100 && failure == ERROR_ALREADY_EXISTS; ++attempt) {
        const std::filesystem::path folder =
            base / utf8_path(prefix + "-" + std::to_string(source()));
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        failure = GetLastError();
    }
    return windows_cause(failure);
}

}  // namespace zumplek
