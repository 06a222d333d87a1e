/*
 * Tones go to the renderer at a start sample fixed once per run, and render reports the block in
 * which that run is first heard.
 */
#include "platform/live_speaker.hpp"

#include <algorithm>

namespace zumplek {

void LiveSpeaker::device_opened(std::size_t block_frames) {
    block_ = block_frames;
}

bool LiveSpeaker::play(const ToneSegment& tone) {
    const bool new_run = !run_open_ || tone.run_start != run_start_;
    if (new_run) {
        // With position 1000 and a block of 512 the run starts at 1512, or at 2000 if an earlier
        // run holds until then.
        run_start_sample_ = std::max(renderer_.position() + static_cast<std::int64_t>(block_),
                                     renderer_.held_until());
        run_open_ = true;
        run_start_ = tone.run_start;
        first_sample_ = run_start_sample_ + samples_for_periods(tone.first_period);
    }
    renderer_.play(tone, run_start_sample_);
    return new_run;
}

void LiveSpeaker::stop() {
    renderer_.stop(renderer_.position());
    run_open_ = false;
    first_sample_ = -1;
}

bool LiveSpeaker::render(std::int16_t* out, std::size_t count) {
    block_ = std::max(block_, count);
    const std::int64_t from = renderer_.position();
    renderer_.render(out, count);
    // A block covering 1000 to 1511 leaves a first sample of 1512 pending for the next call.
    if (first_sample_ < 0 || first_sample_ >= renderer_.position()) return false;
    const bool began = first_sample_ >= from;
    first_sample_ = -1;
    return began;
}

}  // namespace zumplek
