// One question turn: the question, the pupil's answer judged at once, the praise or the
// correction with its warning and tone, the time spent and the error count, then Enter.
#include <utility>

#include "console/screen.hpp"
#include "quiz/element_questions.hpp"
#include "quiz/quiz_screens.hpp"

namespace zumplek {

namespace {

constexpr int WRONG_ANSWER_HZ = 1000;
constexpr double WRONG_ANSWER_DURATION = 10;  // tone units, about 0.57 s

void show_question(Console& console, const QuizState& state, const ElementQuestion& question) {
    console.print_text(Text{}, EndLine::yes);
    console.print_text(question.number_label, EndLine::no);
    console.print_number(state.question_number, EndLine::yes);
    console.print_text(Text{}, EndLine::yes);
    console.print_text(question.element_name, EndLine::yes);
    console.print_text(Text{}, EndLine::yes);
}

void praise(Console& console, const QuizState& state) {
    console.locate(10, 1);
    console.set_color(10);
    console.print_text("Jól válaszoltál, "_t, EndLine::no);
    console.print_text(state.student_name, EndLine::no);
    console.print_text(", megdicsérlek!"_t, EndLine::yes);
}

// The correction, the error counted, the warning with the count so far, and the tone.
void correct(Console& console, QuizState& state, const ElementQuestion& question) {
    console.print_text(Text{}, EndLine::yes);
    console.set_color(12);
    console.print_text(question.wrong_prefix, EndLine::no);
    console.print_text(state.student_name, EndLine::no);
    console.print_text(question.correction, EndLine::yes);

    state.error_count = state.error_count + 1;
    state.wrong_question_indexes.push_back(state.question_index);

    console.print_text(Text{}, EndLine::yes);
    console.print_text("Vigyázz, "_t, EndLine::no);
    console.print_text(state.student_name, EndLine::no);
    console.print_text(", már "_t, EndLine::no);
    console.print_number(state.error_count, EndLine::no);
    console.print_text(" hibád van!"_t, EndLine::yes);
    console.play_tone(WRONG_ANSWER_HZ, WRONG_ANSWER_DURATION);
}

void show_status(Console& console, const QuizState& state) {
    console.locate(19, 1);
    console.set_color(7);
    console.print_text("Az eddig felhasznált idöd: "_t, EndLine::no);
    console.print_text(console.clock_text(), EndLine::no);
    console.locate(21, 1);
    console.print_text("Összes hibád:             "_t, EndLine::no);
    console.print_number(state.error_count, EndLine::yes);
}

}  // namespace

void ask_question(Console& console, QuizState& state) {
    console.set_color(15);
    state.question_index = state.question_index + 1;
    const ElementQuestion& question = element_question(state.question_index);
    console.clear_screen();

    show_question(console, state, question);
    // The time to answer only reads the program clock: it changes nothing the pupil sees.
    const Nanos asked_at = console.program_time();
    TypedLine answer = console.input_typed_line(Text{});
    const Nanos answered_at = console.program_time();
    state.answer = std::move(answer.text);

    const bool right = console.compare_text(state.answer, question.symbol) == 0;
    state.answers.push_back(
        AnswerRecord{question.symbol, std::move(answer.typed), right, answered_at - asked_at});
    if (right) {
        praise(console, state);
    } else {
        correct(console, state, question);
    }

    show_status(console, state);
    state.question_number = state.question_number + 1;
    ask_to_continue(console, state);
}

}  // namespace zumplek
