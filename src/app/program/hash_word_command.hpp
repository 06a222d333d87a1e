// `zumplek --hash-word restart|quit|dashboard`: reads one word and prints the settings line
// that holds its hash (RESTART_WORD_HASH = ..., QUIT_WORD_HASH = ... or, for the class
// server's dashboard key, DASHBOARD_KEY_HASH = ...), to paste into the settings in place of
// the plain word.
#pragma once

#include <ostream>

#include "app/program/command_line.hpp"

namespace zumplek {

// Reads the word from `input_fd`: on a terminal twice, with echo and the signal keys off
// (Ctrl+C typed there cancels), else the first line. The word must be one that the settings
// would take in the clear; the dashboard's key any printable UTF-8 line (its UTF-8 is hashed). A
// word shorter than ten characters is hashed with a warning on `errors`. Prints the line on `out`
// and returns 0, or tells `errors` what is wrong and returns 1.
int run_hash_word(WordPurpose purpose, int input_fd, std::ostream& out, std::ostream& errors);

}  // namespace zumplek
