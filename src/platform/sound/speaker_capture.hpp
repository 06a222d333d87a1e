// What the speaker plays, rendered sample-exact on the program clock and streamed to a WAV
// file as the clock advances: the headless backend's speaker, and the window's capture when
// there is no sound device.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.hpp"
#include "platform/sound/tone_renderer.hpp"
#include "platform/sound/wav_file.hpp"

namespace zumplek {

class SpeakerCapture {
public:
    // Makes the file at `path` (an OutputFile) at once, so that a path that cannot be written
    // fails at start; throws PlatformError naming the file and the cause. `volume`: 0..100.
    explicit SpeakerCapture(std::string path, int volume = 100);

    // The speaker's two calls. A run's samples before its start are rendered first.
    void play(const ToneSegment& tone);
    void stop(Nanos at);

    // Renders every sample before program time `now`; called as the clock advances.
    // Throws PlatformError as soon as a write to the file fails.
    void advance_to(Nanos now);
    // Throws PlatformError, before anything is rendered, when the capture could not hold the
    // sound up to program time `until`.
    void check_room(Nanos until) const;

    // Renders up to `end`, completes the WAV file and puts it in its place; returns false and
    // sets `error` when any write to it failed. Without this call no file is left.
    bool write(Nanos end, std::string& error);

private:
    std::string path_;
    ToneRenderer renderer_;
    WavWriter file_;                          // sample n is at program time n / 48,000 s
    std::array<std::int16_t, 4096> block_{};  // samples on their way to the file
};

}  // namespace zumplek
