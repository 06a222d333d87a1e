/*
 * Places runs of tones on the device's sample timeline and reports the block in which a run
 * begins. play() fixes a run's start sample, from which the renderer places its tones, and
 * render() moves the position on. Both share the renderer's position, so calls must not overlap.
 */
#include "platform/sdl/live_speaker.hpp"

#include <algorithm>

namespace zumplek {

void LiveSpeaker::device_opened(std::size_t block_frames) {
    opening_lead_ = block_frames;
    rendered_ = false;
}

bool LiveSpeaker::play(const ToneSegment& tone) {
    const bool new_run = !run_open_ || tone.run_start != run_start_;
    if (new_run) {
        const std::int64_t lead = rendered_ ? 0 : static_cast<std::int64_t>(opening_lead_);
        // With 512-frame blocks and nothing rendered or held yet, the run starts at sample 512;
        // once a block has been rendered, it starts at the current position or where held sound
        // ends, whichever is later.
        run_start_sample_ = std::max(renderer_.position() + lead, renderer_.held_until());
        run_open_ = true;
        run_start_ = tone.run_start;
        first_sample_ = run_start_sample_ + samples_for_periods(tone.first_period);
    }
    // Told too late for its first sample: the run moves on so that the tone starts whole.
    const std::int64_t late =
        renderer_.position() - (run_start_sample_ + samples_for_periods(tone.first_period));
    // With the position at 1000, a run start of 900 and a tone due 60 samples in, the tone is 40
    // late: the run start becomes 940 and the tone begins at 1000.
    if (late > 0) run_start_sample_ += late;
    renderer_.play(tone, run_start_sample_);
    return new_run;
}

void LiveSpeaker::stop() {
    renderer_.stop(renderer_.position());
    run_open_ = false;
    first_sample_ = -1;
}

bool LiveSpeaker::render(std::int16_t* out, std::size_t count) {
    rendered_ = true;
    const std::int64_t from = renderer_.position();
    renderer_.render(out, count);
    // A first sample beyond this block stays noted for a later one.
    if (first_sample_ < 0 || first_sample_ >= renderer_.position()) return false;
    const bool began = first_sample_ >= from;
    first_sample_ = -1;
    return began;
}

}  // namespace zumplek
