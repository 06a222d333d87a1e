// The speaker on the audio device: the tone renderer runs in the device's callback, and the
// program schedules tones into it under the device lock. Without a device the drill runs
// silent; a capture is then rendered on the program clock instead.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/sdl/elapsed_clock.hpp"
#include "platform/tone_renderer.hpp"

namespace zumplek {

class SdlSpeaker {
public:
    // Opens the audio device (48,000 Hz, mono, 16-bit); with none, says so on stderr in one
    // line and goes on silent. `capture_path`: where the WAV of what was played is written
    // when the speaker is destroyed (the file must already have been found writable).
    SdlSpeaker(const ElapsedClock& clock, std::optional<std::string> capture_path);
    ~SdlSpeaker();  // closes the device, then writes the capture (a failure goes to stderr)
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void play(const ToneSegment& tone);
    void stop(Nanos at);

    bool has_device() const { return device_ != 0; }

    // Samples one device buffer holds: the margin a new run starts ahead of the device.
    static constexpr int BUFFER_FRAMES = 512;

private:
    static void audio_callback(void* self, Uint8* stream, int length);
    // Capture without a device: renders the program clock's samples up to `sample`.
    void render_capture_until(std::int64_t sample);

    const ElapsedClock& clock_;
    std::optional<std::string> capture_path_;
    std::vector<std::int16_t> capture_;
    ToneRenderer renderer_;
    bool run_open_ = false;              // a run has begun and not been stopped
    Nanos run_start_{0};                 // the open run's program time
    std::int64_t run_start_sample_ = 0;  // and where it begins on the renderer's timeline
    int margin_ = BUFFER_FRAMES;
    bool audio_subsystem_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace zumplek
