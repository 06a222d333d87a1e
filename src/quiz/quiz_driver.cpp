// The order of one pupil's pass, repeated for pupil after pupil.
#include "quiz/quiz_driver.hpp"

#include "quiz/quiz_clock.hpp"
#include "quiz/quiz_screens.hpp"
#include "quiz/quiz_state.hpp"

namespace zumplek {

void run_quiz(Console& console, const OperatorWords& words, PassRecorder& recorder) {
    QuizState state;
    for (;;) {
        show_title_screen(console, state);
        // Under the lock the teacher can stop here; the line stays unseen as at the prompt.
        if (words.quits_at_title_screen() && words.is_quit_word(state.student_name)) {
            console.end_program();
        }
        recorder.progress({state.student_name_as_typed, 0, 0});
        show_instruction_screen(console, state);

        start_clock(console);
        state.error_count = 0;
        state.question_number = 1;
        state.question_index = 0;
        state.wrong_question_indexes.clear();
        state.answers.clear();
        state.time_up_shown = false;

        do {
            recorder.progress(
                {state.student_name_as_typed, state.question_number, state.error_count});
            ask_question(console, state);
        } while (questions_continue(console, state));

        if (!finished_in_time(console, state)) {
            show_time_up_screen(console, state);
        }

        show_results(console, state, words, recorder);  // returns on the restart word
        recorder.retry_unsaved();  // the earlier pupils' rows go before the next one's
    }
}

}  // namespace zumplek
