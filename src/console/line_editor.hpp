// The line editor of input_line: reads keys and edits one line in place on the screen.
#pragma once

#include <string>

#include "console/line_input.hpp"
#include "console/screen.hpp"

namespace zumplek {

inline constexpr std::size_t MAX_LINE_LENGTH = 255;
inline constexpr std::size_t MAX_BATCH_LENGTH = 16;

// The edited line: its code-page-437 bytes as the screen shows them, and beside each byte the
// character that was typed for it (U+0151 ő for the byte of ö; a blank for a Tab's blanks).
struct EditedLine {
    std::string bytes;
    std::u32string typed;  // as long as `bytes`
};

// Edits a line that starts at the cursor (the cell after the prompt mark) until Enter and
// returns it (0 to 255 characters). Afterwards the whole line is shown and the cursor stands in
// the cell the insertion point had when Enter was pressed. Throws BreakRequested on Ctrl+C or
// Ctrl+Break unless `break_keys` says they are ignored.
EditedLine edit_line(ScreenState& screen, KeySource& keys, Bell& bell,
                     BreakKeys break_keys = BreakKeys::end_input);

}  // namespace zumplek
