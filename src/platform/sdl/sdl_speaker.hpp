// The speaker on the audio device: the live speaker renders in the device's callback, and the
// program tells it of tones under the device lock. Without a device the drill runs silent; a
// capture is then rendered on the program clock instead.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.hpp"
#include "platform/sdl/elapsed_clock.hpp"
#include "platform/sdl/live_speaker.hpp"
#include "platform/sdl/sample_ring.hpp"
#include "platform/sdl/sdl_trace.hpp"
#include "platform/sound/speaker_capture.hpp"
#include "platform/sound/wav_file.hpp"

namespace zumplek {

struct SpeakerOptions {
    std::optional<std::string> capture_path;  // WAV of what the speaker played
    int volume = 100;                         // 0..100; 0 plays silence, timing unchanged
};

class SdlSpeaker {
public:
    // Opens the audio device (48,000 Hz, mono, 16-bit); with none, says so on stderr in one
    // line and goes on silent. The capture's file is made at once (PlatformError naming it
    // when it cannot be) and put in its place by finish_capture.
    SdlSpeaker(const ElapsedClock& clock, SpeakerOptions options, SdlTrace& trace);
    ~SdlSpeaker();  // closes the device; a capture not finished is dropped
    // Closes the device and puts the capture in its place; throws PlatformError naming the
    // file when it cannot be written (nothing is then left under its name).
    void finish_capture();
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void play(const ToneSegment& tone);
    void stop(Nanos at);

    // An open device plays, silence too, waking its thread every buffer; after IDLE_CLOSE of
    // quiet it is closed, and reopened for the next tone (the capture counts that as silence).
    // next_deadline: when the event wait must call at_deadline (to close a quiet device or move
    // the capture on); nothing while the device is closed.
    std::optional<Nanos> next_deadline() const;
    void at_deadline();

    static constexpr Nanos IDLE_CLOSE = std::chrono::seconds(1);
    // How often the capture of an open device is moved from the audio thread to the file.
    static constexpr Nanos CAPTURE_EVERY = std::chrono::milliseconds(500);
    // Samples one device buffer holds (10.7 ms). A run starts with the device's next buffer, so
    // a tone's first sample leaves within a buffer of its call; PulseAudio asks for a buffer
    // only when the last has run out, and 256 samples (5.3 ms) then ran dry on a busy machine.
    static constexpr int BUFFER_FRAMES = 512;

private:
    static void audio_callback(void* self, Uint8* stream, int length);
    // Opens the device, paused; false (with SDL's reason in SDL_GetError) when it cannot.
    bool open_device();
    void close_device();
    // Moves what the device played from the audio thread to the capture file.
    void drain_capture();
    // Capture while the device is closed: silence from closed_at_ to program time `now`.
    void pad_capture_to(Nanos now);
    // The trace's line for a run's first sound, once the audio thread has told its time.
    void trace_first_sound();

    const ElapsedClock& clock_;
    SdlTrace& trace_;
    LiveSpeaker live_;
    // The capture: of the device's samples while there is a device, else on the program clock.
    bool capture_ = false;
    WavWriter device_capture_;
    std::unique_ptr<SampleRing<1 << 17>> ring_;  // ~2.7 s of samples
    std::optional<SpeakerCapture> clock_capture_;

    bool audio_subsystem_ = false;
    bool had_device_ = false;       // a device was opened at the start
    bool sound_ = false;            // and can still be opened: the speaker is not silent
    SDL_AudioDeviceID device_ = 0;  // open while not 0
    Nanos last_sound_{0};           // program time at which a tone was last known to sound
    Nanos closed_at_{0};            // program time at which the device was closed
    Nanos next_capture_{0};         // program time of the next drain of an open device
    // Monotonic time (ns) at which the callback that held a run's first sample returned, set
    // by the audio thread; 0 while none is waiting to be traced.
    std::atomic<std::int64_t> first_sound_ns_{0};
    std::int64_t run_key_ns_ = 0;  // the key taken last when that run was told
    bool run_opened_ = false;      // and whether the device was opened for it
};

}  // namespace zumplek
