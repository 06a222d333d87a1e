// Where the native program finds its settings file, and reading it: the desktop's places for
// settings, then beside the program; --config names the one file instead.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/settings/settings.hpp"
#include "platform/files/environment.hpp"

namespace zumplek {

inline constexpr const char* SETTINGS_FILE_NAME = "zumplek.conf";

// Reads and parses one settings file (RESULTS_FILE kept as written: results_path.hpp says where
// it leads). A file that cannot be read (not there, not a regular file, larger than
// SETTINGS_SIZE_LIMIT) is a SettingsError naming it and the cause.
Settings load_settings_file(const std::filesystem::path& path);

// Where the settings are looked for, and how the environment is read (environment_variable by
// default; tests give their own).
struct SettingsSearch {
    std::optional<std::filesystem::path> config_file;  // --config FILE: the only place, then
    std::function<const char*(const char*)> environment = environment_variable;
    std::optional<std::filesystem::path> program_dir;  // the folder of the running binary
};

// The places, in the order they are tried: $XDG_CONFIG_HOME/zumplek/zumplek.conf (~/.config
// when unset or empty), zumplek/zumplek.conf under each folder of $XDG_CONFIG_DIRS (/etc/xdg
// when unset or empty), then beside the program: <dir>/zumplek.conf and
// <dir>/../share/zumplek/zumplek.conf. Relative folders in the variables are ignored, as the
// desktop's rules say. With a config file given, that file is the only place.
std::vector<std::filesystem::path> settings_places(const SettingsSearch& search);

// Loads the first settings file that exists among settings_places. Only a place with no such
// file (ENOENT, ENOTDIR) moves the search on; a file that is there but cannot be read, its
// folder included, is a SettingsError naming it and the cause, and so is a place whose way
// holds a symbolic link to nothing or whose folder from the environment ($XDG_CONFIG_HOME,
// ~/.config, a folder of $XDG_CONFIG_DIRS) is there but not a folder. A --config file that
// does not exist, or no file in any place, is a SettingsError (the latter naming every place).
Settings find_settings(const SettingsSearch& search);

// The folder of the running binary (from /proc/self/exe), or nothing when it cannot be read.
std::optional<std::filesystem::path> running_program_dir();

}  // namespace zumplek
