// The speaker's sound: the tones of the tone player rendered as a band-limited square wave,
// 16-bit mono at 48,000 samples a second. Both backends use it: the SDL audio callback to
// play, the headless backend (and the capture of either) to write a WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/platform.hpp"

namespace zumplek {

inline constexpr int SAMPLE_RATE = 48'000;

// Samples from a run's start to the start of the timer period `periods`, exactly.
std::int64_t samples_for_periods(std::uint64_t periods);

// The first sample at or after program time `t` on a clock that starts at sample 0 at time 0.
std::int64_t sample_at(Nanos t);

class ToneRenderer {
public:
    // Schedules `tone`, whose run began at sample `run_start_sample`. Tones of one run follow
    // one another exactly; a tone of a new run starts a new run.
    void play(const ToneSegment& tone, std::int64_t run_start_sample);
    // Silence from sample `at` on; every tone scheduled so far is dropped from there.
    void stop(std::int64_t at);

    // Renders the next `count` samples, from position() on, and advances position().
    void render(std::int16_t* out, std::size_t count);
    std::int64_t position() const { return position_; }
    // Whether every tone scheduled has ended by position(): from there on it renders silence.
    bool quiet() const;
    // One past the last sample of the tones scheduled, or position() when that is later.
    std::int64_t held_until() const;

    // The amplitude of the square wave at full volume (well below full scale, as a speaker is
    // not loud).
    static constexpr std::int16_t AMPLITUDE = 8000;
    // Volume 0..100 (clamped) scales the amplitude; 0 renders silence with the same timing.
    void set_volume(int volume);

private:
    struct Scheduled {
        std::int64_t begin;  // first sample
        std::int64_t end;    // one past the last sample
        std::uint16_t divisor;
    };
    std::deque<Scheduled> tones_;
    std::int64_t position_ = 0;
    double phase_ = 0.0;     // 0..1 within the current square-wave cycle
    bool sounding_ = false;  // whether the sample before position() was of an audible tone
    double amplitude_ = AMPLITUDE;

    // Forgets the tones that end before position().
    void drop_finished();
    // Renders `count` samples of `tone` from position() on.
    void render_tone(const Scheduled& tone, std::int16_t* out, std::size_t count);
};

}  // namespace zumplek
