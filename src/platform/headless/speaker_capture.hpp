// The headless backend's speaker: what the speaker plays, rendered sample-exact on the virtual
// clock and written to a WAV file of program time 0 to the end as the clock advances.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/tone_renderer.hpp"
#include "platform/wav_file.hpp"

namespace zumplek {

class SpeakerCapture {
public:
    // Makes the file at `path` (an OutputFile) at once, so that a path that cannot be written
    // fails at start; throws PlatformError naming the file and the cause.
    explicit SpeakerCapture(std::string path);

    // The speaker's two calls, made at the current program time (after advance_to of it).
    void play(const ToneSegment& tone);
    void stop(Nanos at);

    // Renders every sample before program time `now`; called as the virtual clock advances.
    // Throws PlatformError as soon as a write to the file fails.
    void advance_to(Nanos now);
    // Throws PlatformError, before anything is rendered, when the capture could not hold the
    // sound up to program time `until`.
    void check_room(Nanos until) const;

    // Renders up to `end`, completes the WAV file and puts it in its place; returns false and
    // sets `error` when any write to it failed. Without this call no file is left.
    bool write(Nanos end, std::string& error);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    ToneRenderer renderer_;
    WavWriter file_;                          // sample n is at program time n / 48,000 s
    std::array<std::int16_t, 4096> block_{};  // samples on their way to the file
};

}  // namespace zumplek
