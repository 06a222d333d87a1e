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
    int volume = 100;  // of the capture, 0..100 (0: silent, timing unchanged)
};

// Plays `options.script` from program time 0. Checks `audio_out` at once (PlatformError naming
// it when it cannot be written) and writes the capture, program time 0 to now(), as the
// virtual clock advances; finish() puts it in its place (a failure to write it ends the run
// with a PlatformError at once).
std::unique_ptr<Platform> make_headless_platform(HeadlessOptions options);

}  // namespace zumplek
