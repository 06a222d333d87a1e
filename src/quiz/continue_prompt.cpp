// The continue prompt: it ends every question turn and the time-up screen, and waits for a
// line that is never looked at.
#include "console/screen.hpp"
#include "quiz/quiz_screens.hpp"

namespace zumplek {

void ask_to_continue(Console& console, QuizState& state) {
    console.locate(23, 20);
    console.set_color(12);
    console.print_text("ENTER-rel folytatom"_t, EndLine::yes);
    console.set_color(0);  // what is typed now is drawn in the background's colour, unseen
    state.continue_reply = console.input_line(Text{});
}

}  // namespace zumplek
