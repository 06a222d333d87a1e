// The program's settings, read at start from a plain settings file: the two operator words
// (each plain or as its hash), and optionally the results file, full screen and the lock.
//
// `NAME = VALUE` lines in UTF-8; blank lines and `#` comments are skipped. The word is taken as
// written (no quotes), blanks and tabs around it dropped, converted to code page 437 as typed
// text is. Nothing here ever puts a word into a message.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings_words.hpp"
#include "platform/files/input_file.hpp"
#include "text/text.hpp"

namespace zumplek {

// The settings cannot be used; what() names the file (and the line, when there is one) and
// what is wrong, or every place that was searched. It never holds a word.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* SETTINGS_FILE_NAME = "zumplek.conf";

struct Settings {
    SettingsWords words;                                // RESTART_WORD and QUIT_WORD
    std::optional<std::filesystem::path> results_file;  // RESULTS_FILE: where passes are kept
    bool fullscreen = false;  // FULLSCREEN = true: the window starts full screen (not headless)
    int volume = 100;         // VOLUME = 0..100: the speaker's loudness; 0 is silent, same timing
    std::string class_label;  // CLASS = 7.b: the class cell of each new results row
    std::filesystem::path file;                 // the settings file these were read from
    std::optional<FileIdentity> file_identity;  // and which file that is, for own-input checks
    // LOCK = true: the pass ends only through the operator words; closing the window and the
    // break keys are ignored (termination signals other than SIGINT still end the program).
    bool lock = false;
};

// Why line input could never deliver `word` exactly as it stands, or nothing when it can.
// The reason names no character of the word.
std::optional<std::string> undeliverable_reason(const Text& word);

// Parses the content of a settings file; `file_name` is used in messages only, and
// RESULTS_FILE is kept as written. Throws SettingsError("FILE:LINE: what is wrong") for a bad
// line, and SettingsError("FILE: ...") when a word is missing.
Settings parse_settings(std::string_view content, const std::string& file_name);

// Reads and parses one settings file (RESULTS_FILE kept as written: results_path.hpp says where
// it leads). A file that cannot be read (not there, not a regular file, larger than
// SETTINGS_SIZE_LIMIT) is a SettingsError naming it and the cause.
Settings load_settings_file(const std::filesystem::path& path);

// Where the settings are looked for, and how the environment is read (std::getenv by default;
// tests give their own).
struct SettingsSearch {
    std::optional<std::filesystem::path> config_file;  // --config FILE: the only place, then
    std::function<const char*(const char*)> environment = [](const char* name) {
        return static_cast<const char*>(std::getenv(name));
    };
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
