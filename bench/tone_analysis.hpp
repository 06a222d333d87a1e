// Finding the tones in a capture of the speaker: where each one begins and ends, to the
// sample, and its pitch, read from the signal alone (its zero crossings).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zumplek::bench {

struct FoundTone {
    double begin = 0;               // first sample of the tone (fractional where two tones meet)
    double end = 0;                 // one past its last sample
    double hz = 0;                  // its pitch, from the spacing of its zero crossings
    bool follows_previous = false;  // it starts where the tone before it ends, with no gap
};

// The tones of `samples` (at `sample_rate`): sounding stretches are split where the pitch
// changes. Silence is a run of at least `silent_run` zero samples.
std::vector<FoundTone> find_tones(const std::vector<std::int16_t>& samples, int sample_rate,
                                  std::size_t silent_run = 32);

}  // namespace zumplek::bench
