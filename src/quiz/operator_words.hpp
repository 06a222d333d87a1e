// The two words the teacher types at the results screen's final prompt. They are settings
// read at start; nothing on the screen reveals them, and no message ever shows them. The quiz
// only asks whether a line is one of them: how a word is kept (in the clear, or as a slow
// salted hash) is the program entry's business.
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
