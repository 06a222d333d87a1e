// The line editor of input_line: reads keys and edits one line in place on the screen.
#pragma once

#include <string>

#include "console/line_input.hpp"
#include "console/screen.hpp"

namespace zumplek {

inline constexpr std::size_t MAX_LINE_LENGTH = 255;
inline constexpr std::size_t MAX_BATCH_LENGTH = 16;

// Edits a line that starts at the cursor (the cell after the prompt mark) until Enter and
// returns its bytes (0 to 255). Afterwards the whole line is shown and the cursor stands in
// the cell the insertion point had when Enter was pressed. Throws BreakRequested on Ctrl+C or
// Ctrl+Break with the line shown whole, the cursor after it and the keyboard buffer emptied.
std::string edit_line(ScreenState& screen, KeySource& keys, Bell& bell);

}  // namespace zumplek
