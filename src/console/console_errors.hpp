// How console operations end the program.
#pragma once

#include <stdexcept>
#include <string>

namespace zumplek {

// A console operation met a bad argument ("Illegal function call") or the redirected input
// ended before a line was complete ("Input past end of file"). The operation changed nothing;
// the program's entry ends the program with the fatal-error report.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* ILLEGAL_FUNCTION_CALL = "Illegal function call";
inline constexpr const char* INPUT_PAST_END_OF_FILE = "Input past end of file";

// The fatal error of a console operation given a bad argument.
[[noreturn]] inline void illegal_function_call() {
    throw FatalError(ILLEGAL_FUNCTION_CALL);
}

// The window was closed or a termination signal came: the program ends at once, through the
// closing steps but without waiting for a key.
struct QuitRequested {};

// The program's end has been carried out (report shown, key awaited); the entry returns this.
struct ProgramEnded {
    int exit_code;
};

}  // namespace zumplek

namespace zumplek {

// Ctrl+C or Ctrl+Break during line input: the typed line is shown whole, the keyboard buffer
// is empty, and the cursor stands right after the line, where "*Break*" goes.
struct BreakRequested {};

}  // namespace zumplek
