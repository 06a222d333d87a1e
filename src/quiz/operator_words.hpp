// The two words the teacher types at the results screen's final prompt. They are settings
// read at start; nothing on the screen reveals them, and no message ever shows them.
#pragma once

#include "text/text.hpp"

namespace zumplek {

struct OperatorWords {
    Text restart_word;  // RESTART_WORD: the next pupil's pass begins at the title screen
    Text quit_word;     // QUIT_WORD: the program ends with the stop report
};

}  // namespace zumplek
