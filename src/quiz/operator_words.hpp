// The two words the teacher types at the results screen's final prompt (and, under the lock,
// the quit word as the name at the title screen); nothing on the screen or in a message ever
// shows them. How they are kept (plain or hashed) is the entry's business.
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
    // Whether the quit word typed as the name at the title screen ends the program as it does
    // at the final prompt: under the lock, so that the teacher can stop without a pass.
    virtual bool quits_at_title_screen() const { return false; }
    // Whether `line` is VOID_WORD, when there is one: the pass just shown is voided (its row
    // marked void, nothing rewritten) and the next pupil's pass begins.
    virtual bool is_void_word(const Text&) const { return false; }
    // Whether `line` is any of the words: such a name is the teacher's, and leaves no row.
    bool is_operator_word(const Text& line) const {
        return is_restart_word(line) || is_quit_word(line) || is_void_word(line);
    }
};

}  // namespace zumplek
