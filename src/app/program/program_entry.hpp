// The program from its command line to its exit code: settings, the platform, the console,
// the drill, and the end that the drill or the console reached.
#pragma once

#include <span>

namespace zumplek {

// The exit codes: 0 for every end the drill reaches (the quit word, a break, the window closed
// or a termination signal), 1 for a start-up failure or a fatal error, 2 for a bad command line.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILURE_AT_START = 1;
inline constexpr int EXIT_BAD_COMMAND_LINE = 2;

// Runs the program with main's arguments (the program's name first). Start-up failures print
// "zumplek: ..." on standard error; nothing is left half set up when it returns.
int run_program(std::span<char* const> arguments);

}  // namespace zumplek
