// The speaker on a sound device that pulls its samples a block at a time: where each run of
// tones begins on the device's timeline, and the rendering of the blocks. It knows nothing of
// the device library; the caller serialises the calls (the device lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"
#include "platform/tone_renderer.hpp"

namespace zumplek {

class LiveSpeaker {
public:
    // The device (re)opened and renders blocks of `block_frames` (or more, as it asks). Tones
    // told before stay where they are.
    void device_opened(std::size_t block_frames);

    // Schedules `tone` after every tone told before it. A run's first tone fixes where the run
    // begins: one block beyond the device's next sample (never before the end of what an
    // earlier run still plays). However the device's blocks fall against the run's start, it
    // then never renders a sample of the run before the program's clock has reached that
    // sample, so a tone told before its boundary on that clock is always in time, and every
    // boundary in the run is at its exact sample from the running total of timer periods.
    // True when `tone` began a run.
    bool play(const ToneSegment& tone);
    // Silence from the next sample rendered; every tone told so far is dropped.
    void stop();

    // The device's callback: the next `count` samples. Never allocates. True when this block
    // held the first sample of a run's first tone.
    bool render(std::int16_t* out, std::size_t count);

    // Whether every tone told has been rendered: the device plays silence from here on.
    bool quiet() const { return renderer_.quiet(); }
    void set_volume(int volume) { renderer_.set_volume(volume); }
    // The next sample the device renders, on its own timeline.
    std::int64_t position() const { return renderer_.position(); }
    // Where the current run began on that timeline.
    std::int64_t run_start_sample() const { return run_start_sample_; }

private:
    ToneRenderer renderer_;
    bool run_open_ = false;
    Nanos run_start_{0};
    std::int64_t run_start_sample_ = 0;
    std::size_t block_ = 0;           // the largest block the device renders at once
    std::int64_t first_sample_ = -1;  // a run's first sample not yet rendered, or -1
};

}  // namespace zumplek
