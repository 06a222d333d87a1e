// The instruction screen: the welcome by name, the task and the time allowed, and the start
// prompt that holds until the pupil types K.
#include "console/screen.hpp"
#include "quiz/quiz_screens.hpp"

namespace zumplek {

namespace {

bool is_start_key(const Console& console, const Text& reply) {
    return console.compare_text(reply, "k"_t) == 0 || console.compare_text(reply, "K"_t) == 0;
}

}  // namespace

void show_instruction_screen(Console& console, QuizState& state) {
    console.clear_screen();
    console.set_color(9, 0);  // light blue on black, for this and every later screen

    console.locate(2, 5);
    console.print_text("Üdvözöllek,"_t, EndLine::no);
    console.print_text(state.student_name, EndLine::no);
    console.print_text("!"_t, EndLine::yes);
    console.locate(4, 2);
    console.print_text("A feladat a következö:"_t, EndLine::yes);

    console.set_color(10);
    console.locate(7, 2);
    console.print_text("A képernyön feltünö elem"_t, EndLine::yes);
    console.locate(9, 2);
    console.print_text("zumplekét kell beírnod."_t, EndLine::yes);

    console.locate(13, 2);
    console.set_color(12);
    console.print_text("Összesen 30 kérdésre 6 perc idöd lesz."_t, EndLine::yes);

    console.set_color(9);
    console.locate(15, 2);
    console.print_text("Ha kezdhetünk, nyomd meg a >K<"_t, EndLine::yes);
    console.locate(17, 2);
    console.print_text("billentyüt és üss >ENTER<-t! "_t, EndLine::yes);

    // Asked again at the same place, without redrawing, until the reply is the start key.
    do {
        console.locate(20, 10);
        state.start_reply = console.input_line(Text{});
    } while (!is_start_key(console, state.start_reply));
}

}  // namespace zumplek
