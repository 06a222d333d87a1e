// The drill from its title screen to the end it reaches, for every edition's entry.
#pragma once

#include "console/console.hpp"
#include "quiz/operator_words.hpp"
#include "quiz/pass_record.hpp"

namespace zumplek {

// Runs the drill on `console` and closes it as its end asks (the quit word's stop report, a
// break, a fatal error, a quit); returns the program's exit code.
int run_drill(Console& console, const OperatorWords& words, PassRecorder& recorder);

}  // namespace zumplek
