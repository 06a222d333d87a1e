// The headless backend's script: the keys a pupil types and the time that passes.
//
//   type TEXT        every character after "type " to the end of the line is one key press,
//                    as typed text gives it (UTF-8 in code page 437: ő becomes ö; a character
//                    with no form there, or only a control code's symbol such as §, is an
//                    unmappable key press; a blank types a blank)
//   key NAME ...     one key press per name: Enter, Escape, Backspace, Tab, Delete, Insert,
//                    Home, End, Left, Right, Up, Down, PageUp, PageDown, Space, F1..F12,
//                    Break, ScrollLock, PrintScreen, and a letter, digit or punctuation mark
//                    (typed as it stands); modifiers Ctrl, Shift and Alt joined by "+" (Ctrl+C,
//                    Ctrl+Break, Ctrl+Left, Shift+Tab, Alt+X). Names are case-sensitive as
//                    written here. A character with Ctrl or Alt is that key held with them (its
//                    letter in lower case); Shift with a character alone is refused (write the
//                    character it types); Space types a blank unless Ctrl or Alt is held.
//   wait SECONDS     that much time passes: digits with an optional fraction of up to nine
//                    digits (359.5, 0.001), exact to the nanosecond; the waits of a script
//                    together come to at most 100 hours (LONGEST_SCRIPT_TIME)
//   snapshot FILE    the screen as it is now, written as a 320 x 200 PNG; FILE is the rest of
//                    the line (blanks inside allowed), relative to the current folder
//   # ...            a comment; blank lines are skipped too
//
// Blanks before a command are allowed; a carriage return ending a line is dropped, and so is a
// byte-order mark before the first line. The keys of one line are typed at once, and the
// script moves on only when the program waits for a key with none waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files/input_file.hpp"
#include "platform/key.hpp"

namespace zumplek {

struct ScriptKeys {
    std::vector<KeyPress> keys;  // typed at once: they all wait in the keyboard buffer together
};
struct ScriptWait {
    std::chrono::nanoseconds duration;
};
struct ScriptSnapshot {
    std::string path;
};
using ScriptStep = std::variant<ScriptKeys, ScriptWait, ScriptSnapshot>;

struct ScriptLine {
    std::int64_t line_number;
    ScriptStep step;
};

struct Script {
    std::string file_name;
    std::vector<ScriptLine> lines;
    std::optional<FileIdentity> identity{};  // the file it was read from, when read from one
    bool from_standard_input = false;        // read from the file or pipe of standard input
};

// The most time a script's waits may come to, together: the drill's clock shows up to
// 99:59:59, and the virtual clock stays far from the end of its range.
inline constexpr std::chrono::nanoseconds LONGEST_SCRIPT_TIME = std::chrono::hours(100);

// A script that cannot be played; what() reads "FILE:LINE: what is wrong".
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Script parse_script(std::string_view content, const std::string& file_name);
// Reads and parses the file (a regular file, or the pipe that standard input is, of at most
// SCRIPT_SIZE_LIMIT bytes); a file that cannot be read is a ScriptError naming it.
Script load_script(const std::string& path);

}  // namespace zumplek
