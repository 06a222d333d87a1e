// Where the system's rules put a user's settings and the machine's: the places of the search
// that come before those beside the program.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/settings/settings_file.hpp"

namespace zumplek {

// One place of the search: the file, and the folder that a variable (or HOME) names for it,
// which must be a folder when it is there at all.
struct SettingsPlace {
    std::filesystem::path file;
    std::optional<std::filesystem::path> base;
};

// Linux: $XDG_CONFIG_HOME (or ~/.config), then each folder of $XDG_CONFIG_DIRS (or /etc/xdg).
// Windows: %APPDATA%\zumplek\zumplek.conf.
std::vector<SettingsPlace> user_and_system_places(const SettingsSearch& search);

}  // namespace zumplek
