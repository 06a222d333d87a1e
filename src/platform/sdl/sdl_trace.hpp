// An opt-in trace of the SDL backend, for the benchmarks: when the first frame was on the
// screen, and how long each key took from its event to the frame that shows it. Off unless a
// file is given; one line per event, times on the monotonic clock (CLOCK_MONOTONIC) in
// nanoseconds, so that another process can compare them with its own:
//   first_present PRESENT_NS
//   key EVENT_TIMESTAMP_MS TAKEN_NS PRESENT_NS PRESENT_TICKS_MS
//   tone KEY_TAKEN_NS SOUND_NS OPENED
// EVENT_TIMESTAMP_MS is SDL's timestamp of the key's event (milliseconds since SDL started),
// PRESENT_TICKS_MS the same clock when the present returned; TAKEN_NS is when the backend took
// the event from SDL's queue. A tone line is written for each run of tones: KEY_TAKEN_NS is
// when the backend took the last key before the run was told, SOUND_NS when the audio
// callback that rendered the run's first sample returned it to the device, OPENED 1 when the
// device had to be opened for the run and 0 when it was open.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zumplek {

// Now on the trace's clock (CLOCK_MONOTONIC), in nanoseconds.
std::int64_t monotonic_ns();

class SdlTrace {
public:
    // No trace without a path; throws PlatformError naming the file when it cannot be created.
    explicit SdlTrace(const std::optional<std::string>& path);

    // A key event gave keys; the first such event since the last present is the one timed.
    void key_event(Uint32 timestamp_ms);
    // The frame has gone to the window (SDL_UpdateWindowSurface or ...Rects has returned).
    void presented();
    // When the last key event was taken (0 before any, or without a trace).
    std::int64_t last_key_ns() const { return last_key_ns_; }
    // A run of tones told after the key taken at `key_ns` first sounded at `sound_ns`.
    void tone_sounded(std::int64_t key_ns, std::int64_t sound_ns, bool opened);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool presented_before_ = false;
    bool key_waiting_ = false;
    Uint32 key_timestamp_ms_ = 0;
    std::int64_t key_taken_ns_ = 0;
    std::int64_t last_key_ns_ = 0;
};

}  // namespace zumplek
