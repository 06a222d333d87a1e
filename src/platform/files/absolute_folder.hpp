// A folder named by an environment variable, as the XDG base directory rules take one.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/files/utf8_path.hpp"

namespace zumplek {

// The folder `value` names, or nothing when it is unset, empty or relative (a relative one
// is to be ignored, as if unset).
inline std::optional<std::filesystem::path> absolute_folder(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path folder = utf8_path(value);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

}  // namespace zumplek
