// The time limit on the time-of-day clock, tested only between turns, and the time-up screen.
#include "quiz/quiz_clock.hpp"

#include "console/screen.hpp"
#include "quiz/quiz_screens.hpp"

namespace zumplek {

void start_clock(Console& console) {
    console.clear_screen();
    console.set_clock(CLOCK_START);
}

bool time_remains(const Console& console) {
    // Clock texts share one fixed shape, so their byte order is the order of the times.
    return console.compare_text(console.clock_text(), TIME_LIMIT) < 0;
}

bool questions_continue(const Console& console, const QuizState& state) {
    return state.question_number < QUESTIONS_DONE && time_remains(console);
}

bool finished_in_time(const Console& console, const QuizState& state) {
    return state.question_number == QUESTIONS_DONE && time_remains(console);
}

void show_time_up_screen(Console& console, QuizState& state) {
    // The questions never shown; the same value is told twice and then charged.
    const int unanswered_count = QUESTIONS_DONE - state.question_number;

    console.clear_screen();
    console.locate(10, 5);
    console.set_color(12);
    console.print_text("L E J Å R T   A Z   I D Ö D !"_t, EndLine::yes);
    console.print_text(Text{}, EndLine::yes);
    console.print_number(unanswered_count, EndLine::no);
    console.print_text(" kérdésre nem jutott idö."_t, EndLine::yes);
    console.print_text(Text{}, EndLine::yes);
    console.print_text("Ezért "_t, EndLine::no);
    console.print_number(unanswered_count, EndLine::no);
    console.print_text(" hibapont jár neked."_t, EndLine::yes);

    state.error_count = unanswered_count + state.error_count;
    state.time_up_shown = true;

    ask_to_continue(console, state);
}

}  // namespace zumplek
