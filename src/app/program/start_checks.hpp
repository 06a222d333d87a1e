// What is checked at start, before the platform opens, so that a bad path or a script that
// would never be played is told before the first pupil sits down.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "app/program/command_line.hpp"
#include "app/settings/settings.hpp"
#include "platform/headless/script.hpp"

namespace zumplek {

// A check failed; what() says which file and why.
class StartCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Headless, the keys come from the script, or from standard input when that is a file or a
// pipe (and not the script itself): a script with anything to play is then refused, as none
// of it would be played.
void check_key_source(const Script& script, bool input_redirected);

// Every file the run will write (--audio-out, the script's snapshots, the timing trace of
// ZUMPLEK_TRACE) may be written (unwritable_reason) and is none of the program's own inputs.
void check_outputs(const RunOptions& options, const Settings& settings, const Script* script,
                   const std::optional<std::string>& trace_file = std::nullopt);

}  // namespace zumplek
