// The speaker on a sound device that pulls its samples a block at a time: where each run of
// tones begins on the device's timeline, and the rendering of the blocks. It knows nothing of
// the device library; the caller serialises the calls (the device lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"
#include "platform/sound/tone_renderer.hpp"

namespace zumplek {

class LiveSpeaker {
public:
    // The device opened, with blocks of `block_frames`; it has rendered nothing yet. A sound
    // server may alter the first samples of a new stream (PulseAudio does), so a run told
    // before the device's first block starts one block in, after a block of silence.
    void device_opened(std::size_t block_frames);

    // Schedules `tone` after every tone told before it; true when it began a run. A run begins
    // at the device's next sample (never before an earlier run ends), and each boundary in it
    // is the exact sample of its running total of timer periods, whatever the blocks' phase, as
    // long as the tone is told before the device reaches it. A tone told later (within a block
    // of the previous one's end) starts whole at the next sample, and the rest of the run too.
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
    std::int64_t first_sample_ = -1;  // a run's first sample not yet rendered, or -1
    std::size_t opening_lead_ = 0;    // silence before a run on a device that has not rendered
    bool rendered_ = false;           // since the device opened
};

}  // namespace zumplek
