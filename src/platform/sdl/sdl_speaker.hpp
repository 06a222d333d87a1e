// The speaker on the audio device: the tone renderer runs in the device's callback, and the
// program schedules tones into it under the device lock. Without a device the drill runs
// silent; a capture is then rendered on the program clock instead.
#pragma once

#include <SDL.h>

#include <chrono>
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
    // line and goes on silent. `capture_path`: where the WAV of what was played is written by
    // finish_capture (the path must already have been found writable).
    SdlSpeaker(const ElapsedClock& clock, std::optional<std::string> capture_path);
    ~SdlSpeaker();  // closes the device; a capture not finished is dropped
    // Closes the device and writes the capture into its place; throws PlatformError naming
    // the file when it cannot be written (nothing is then left under its name).
    void finish_capture();
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void play(const ToneSegment& tone);
    void stop(Nanos at);

    // An open device plays (silence too) on its own thread, waking every buffer. Once the
    // speaker has been quiet for IDLE_CLOSE, the device is closed, and opened again for the
    // next tone; the capture counts the closed time as silence on the program clock.
    // The program time at which to call close_if_quiet, or nothing while the device is closed.
    std::optional<Nanos> close_deadline() const;
    // Closes the device if nothing has sounded since the last call or tone; otherwise moves the
    // deadline on. Called by the event wait at close_deadline().
    void close_if_quiet();

    static constexpr Nanos IDLE_CLOSE = std::chrono::seconds(1);
    // Samples one device buffer holds: the margin a new run starts ahead of the device.
    static constexpr int BUFFER_FRAMES = 512;

private:
    static void audio_callback(void* self, Uint8* stream, int length);
    // Opens and starts the device; false (with SDL's reason in SDL_GetError) when it cannot.
    bool open_device();
    void close_device();
    // Capture without a device: renders the program clock's samples up to `sample`.
    void render_capture_until(std::int64_t sample);
    // Capture while the device is closed: silence from closed_at_ to program time `now`.
    void pad_capture_to(Nanos now);

    const ElapsedClock& clock_;
    std::optional<std::string> capture_path_;
    std::vector<std::int16_t> capture_;
    ToneRenderer renderer_;
    bool run_open_ = false;              // a run has begun and not been stopped
    Nanos run_start_{0};                 // the open run's program time
    std::int64_t run_start_sample_ = 0;  // and where it begins on the renderer's timeline
    int margin_ = BUFFER_FRAMES;
    bool audio_subsystem_ = false;
    bool had_device_ = false;       // a device was opened at the start
    bool sound_ = false;            // and can still be opened: the speaker is not silent
    SDL_AudioDeviceID device_ = 0;  // open while not 0
    Nanos last_sound_{0};           // program time at which a tone was last known to sound
    Nanos closed_at_{0};            // program time at which the device was closed
};

}  // namespace zumplek
