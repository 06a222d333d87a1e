// The two words the teacher types at the results screen's final prompt; nothing on the screen
// or in a message ever shows them. How they are kept (plain or hashed) is the entry's business.
#pragma once

#include "text/text.hpp"

namespace zumplek {

class OperatorWords {
public:
    virtual ~OperatorWords() = default;
    // Whether `line`, exactly as line input delivered it, is RESTART_WORD: the next pupil's
    // pass begins at the title screen.
    virtual bool is_restart_word(const Text& line) const = 0;
    // Whether `line` is QUIT_WORD: the program ends with the stop report.
    virtual bool is_quit_word(const Text& line) const = 0;
};

}  // namespace zumplek
