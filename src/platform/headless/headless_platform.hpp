// The headless backend: no window and no audio device. Keys and the passing of time come from
// a script, on a virtual clock, so a whole pass replays in a moment and the same way each time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/headless/script.hpp"
#include "platform/platform.hpp"

namespace zumplek {

struct HeadlessOptions {
    Script script;
    std::optional<std::string> audio_out;  // WAV capture of everything the speaker played
    // Redirected standard input: its keys take the place of the script's, which is then not
    // played; a key is awaited in poll() on it and on the termination signals.
    std::optional<int> input_fd = std::nullopt;
};

// Plays `options.script` from program time 0. Creates `audio_out` at once (PlatformError naming
// it when it cannot be) and writes the capture, program time 0 to now(), when destroyed; a
// failure then can only be reported on stderr.
std::unique_ptr<Platform> make_headless_platform(HeadlessOptions options);

}  // namespace zumplek
