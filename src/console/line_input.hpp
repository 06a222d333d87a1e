// Line input: the line editor that reads a prompt's line from the keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "platform/key.hpp"
#include "text/text.hpp"

namespace zumplek {

// What Ctrl+C and Ctrl+Break do at a prompt: end the program with "*Break*", or nothing at all
// (the classroom lock: they are ignored keys, with no bell).
enum class BreakKeys : bool { end_input, ignored };

// What the line editor needs from the console: its keys (from the keyboard buffer, which the
// platform fills from the keyboard or from redirected standard input) and the bell.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Whether a key can be read without waiting (collects what the platform has first).
    virtual bool key_waiting() = 0;
    // The next key, waiting for it (the screen is presented first). May throw QuitRequested,
    // or FatalError(INPUT_PAST_END_OF_FILE) when redirected input has ended.
    virtual KeyPress next_key() = 0;
    // Empties the keyboard buffer (a break does this).
    virtual void discard_waiting() = 0;
};

// Sounds the bell; it waits for the tones that still sound or wait.
class Bell {
public:
    virtual ~Bell() = default;
    virtual void ring() = 0;
};

// The line editor of input_line, from the prompt mark to the delivered text. Throws
// BreakRequested on Ctrl+C or Ctrl+Break unless `break_keys` says they are ignored.
Text read_line(ScreenState& screen, KeySource& keys, Bell& bell, const Text& prompt,
               BreakKeys break_keys = BreakKeys::end_input);

// A delivered line in both its forms: the code-page-437 text that the screen showed and that
// is judged, and the same characters as they were typed, in UTF-8 (ő where the text has ö, Á
// where it has A), for what the teacher keeps.
struct TypedLine {
    Text text;
    std::string typed;
};
TypedLine read_typed_line(ScreenState& screen, KeySource& keys, Bell& bell, const Text& prompt,
                          BreakKeys break_keys = BreakKeys::end_input);

}  // namespace zumplek
