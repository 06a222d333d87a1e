// Line input: the line editor, the conversion of a typed line into a text, and the ordering
// of texts.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/screen.hpp"
#include "platform/key.hpp"
#include "text/text.hpp"

namespace zumplek {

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

// Byte-by-byte order of unsigned code-page-437 values over the shorter length, then by length.
std::strong_ordering compare_text(const Text& first, const Text& second);

// The conversion of an edited line into the one text it holds: leading blanks skipped, a
// quoted text taken whole, else up to the end with trailing blanks removed. Nothing when the
// line holds more than one item ("Redo from start").
std::optional<Text> convert_line(std::string_view line_bytes);

// The line editor of input_line, from the prompt mark to the delivered text. Throws
// BreakRequested on Ctrl+C or Ctrl+Break, after showing the whole line and emptying the
// keyboard buffer.
Text read_line(ScreenState& screen, KeySource& keys, Bell& bell, const Text& prompt);

}  // namespace zumplek
