// The program's settings, read at start from a plain settings file (settings_file.hpp finds
// and reads it; the page parses its settings block): the two operator words (each plain or as
// its hash), and optionally the results file, full screen and the lock.
//
// `NAME = VALUE` lines in UTF-8; blank lines and `#` comments are skipped. The word is taken as
// written (no quotes), blanks and tabs around it dropped, converted to code page 437 as typed
// text is. Nothing here ever puts a word into a message.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

}  // namespace zumplek
