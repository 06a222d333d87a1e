// The SDL2 backend: the screen in a window (or full screen) at 4:3 with sharp, even pixels,
// keys from the desktop's keyboard, tones from the audio device.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/platform.hpp"

namespace zumplek {

struct SdlOptions {
    bool fullscreen = false;
    std::optional<std::string> audio_out;  // WAV capture of what the speaker played
    // Timing trace for the benchmarks (see sdl_trace.hpp); the program takes it from the
    // environment variable ZUMPLEK_TRACE.
    std::optional<std::string> trace_file;
    // Redirected standard input: its keys take the place of the keyboard's, read on a thread
    // of their own (InputReader) that wakes the event wait.
    std::optional<int> input_fd = std::nullopt;
    // The classroom lock: closing the window (its close button, Alt+F4, the desktop asking),
    // F11 and the terminal's signals (SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU) are ignored;
    // SIGTERM and SIGHUP still end the program.
    bool lock = false;
    int volume = 100;  // the speaker's volume, 0..100 (0: silent, the timing unchanged)
};

// The display could not be opened; what() names the cause.
class DisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window was destroyed, or the connection to the display broken, from outside while the
// program ran; what() names which. wait_event throws it, so that the program still ends through
// its closing steps.
class DisplayLost : public PlatformError {
public:
    using PlatformError::PlatformError;
};

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options);

}  // namespace zumplek
