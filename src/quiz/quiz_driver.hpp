// The drill's spine: one pupil's pass after another, until the teacher types the quit word.
#pragma once

#include "console/console.hpp"
#include "quiz/operator_words.hpp"
#include "quiz/pass_record.hpp"

namespace zumplek {

// Never returns normally: the program ends through the console (ProgramEnded, or an exception
// of console_errors.hpp that the program's entry turns into the matching end). Every pass is
// handed to `recorder` once, at the first drawing of its results screen.
[[noreturn]] void run_quiz(Console& console, const OperatorWords& words, PassRecorder& recorder);

}  // namespace zumplek
