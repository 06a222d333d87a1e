// The headless backend's script: the keys a pupil types and the time that passes.
//
//   type TEXT        every character after "type " to the end of the line is one key press
//   key NAME ...     one key press per name: Enter, Escape, Backspace, Tab, Delete, Insert,
//                    Home, End, Left, Right, Up, Down, PageUp, PageDown, Space, F1..F12,
//                    Break, and a letter or digit with modifiers joined by "+" (Ctrl+C,
//                    Ctrl+Break, Ctrl+Left, Shift+Tab, Alt+X)
//   wait SECONDS     that much time passes (a decimal number such as 359.5)
//   snapshot FILE    the screen as it is now, written as a 320 x 200 PNG
//   # ...            a comment; blank lines are skipped too
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
    int line_number;
    ScriptStep step;
};

struct Script {
    std::string file_name;
    std::vector<ScriptLine> lines;
};

// A script that cannot be played; what() reads "FILE:LINE: what is wrong".
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Script parse_script(std::string_view content, const std::string& file_name);
// Reads and parses the file; a file that cannot be read is a ScriptError naming it.
Script load_script(const std::string& path);

}  // namespace zumplek
