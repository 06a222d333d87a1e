// What the speaker plays, rendered sample-exact on the program clock and streamed to a WAV
// file as the clock advances: the headless backend's speaker, and the window's capture when
// there is no sound device.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.hpp"
#include "platform/tone_renderer.hpp"
#include "platform/wav_file.hpp"

namespace zumplek {

class SpeakerCapture {
public:
    // Creates the file at `path` at once, so that a path that cannot be written fails at start;
    // throws PlatformError naming the file and the cause. `volume`: 0..100.
    explicit SpeakerCapture(const std::string& path, int volume = 100);

    // The speaker's two calls. A run's samples before its start are rendered first.
    void play(const ToneSegment& tone);
    void stop(Nanos at);

    // Renders every sample before program time `now`; called as the clock advances.
    void advance_to(Nanos now);

    // Renders up to `end` and completes the WAV file; returns false and sets `error` when any
    // write to it failed.
    bool write(Nanos end, std::string& error);

private:
    ToneRenderer renderer_;
    WavWriter file_;                          // sample n is at program time n / 48,000 s
    std::array<std::int16_t, 4096> block_{};  // samples on their way to the file
};

}  // namespace zumplek
