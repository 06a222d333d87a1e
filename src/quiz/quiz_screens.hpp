// The screens of one pupil's pass, in the order the driver shows them. Each draws its screen
// with plain console calls and reads its replies into the one QuizState.
#pragma once

#include "console/console.hpp"
#include "quiz/operator_words.hpp"
#include "quiz/pass_record.hpp"
#include "quiz/quiz_state.hpp"

namespace zumplek {

// The credit line of the title screen, row 2 from column 2: exactly 38 characters.
inline constexpr auto CREDIT_LINE = "Kémia 7. osztály - ZUMPLEK csapat 2026"_t;

// Selects the screen, draws the frame, rectangles and titles on yellow, and reads the pupil's
// name (any line, the empty one too) into `student_name`, and as typed into
// `student_name_as_typed`.
void show_title_screen(Console& console, QuizState& state);

// Greets the pupil, states the task, and asks at row 20, column 10 until the reply is
// exactly "k" or "K"; leaves the colours at 9 on black.
void show_instruction_screen(Console& console, QuizState& state);

// One question turn: the next row of the table is asked, judged, counted and answered, the
// time and the error count shown, and Enter awaited. Raises `question_index` at the top and
// `question_number` after the status lines.
void ask_question(Console& console, QuizState& state);

// The continue prompt that ends every turn and the time-up screen: "ENTER-rel folytatom" at
// row 23, column 20, then an invisible line read into `continue_reply`.
void ask_to_continue(Console& console, QuizState& state);

// Draws the results, sounds the three tones and reads operator lines until one of the two
// words comes: returns on the restart word, ends the program on the quit word, and draws the
// screen again after any other line. The pass goes to `recorder` right after the first
// drawing, never on a redraw; when it cannot be kept, row 25 says so until the next screen.
void show_results(Console& console, QuizState& state, const OperatorWords& words,
                  PassRecorder& recorder);

// The school mark, 5 (best) to 1, for an error count of 0 or more.
int mark_for(int error_count);

}  // namespace zumplek
