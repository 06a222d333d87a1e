// The six minutes for the 30 questions, measured on the time-of-day clock: it is set to
// 00:00:00 when the questions begin, so its text reads directly as the time spent.
#pragma once

#include "console/console.hpp"
#include "quiz/element_questions.hpp"
#include "quiz/quiz_state.hpp"

namespace zumplek {

inline constexpr auto CLOCK_START = "00:00:00"_t;
inline constexpr auto TIME_LIMIT = "00:06:00"_t;
// The value of `question_number` once all questions have been asked.
inline constexpr int QUESTIONS_DONE = QUESTION_COUNT + 1;

// Clears the screen and sets the clock to CLOCK_START; once per pupil, after the start reply.
void start_clock(Console& console);

// Whether a new reading of the clock is still below TIME_LIMIT.
bool time_remains(const Console& console);

// After each turn: whether another turn follows (questions left and time left).
bool questions_continue(const Console& console, const QuizState& state);

// Once the turns stop: whether all questions were done with time left, on a new reading.
bool finished_in_time(const Console& console, const QuizState& state);

// Tells how many questions were never shown, charges each as one error, and waits for Enter.
void show_time_up_screen(Console& console, QuizState& state);

}  // namespace zumplek
