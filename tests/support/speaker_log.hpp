// What a speaker was told, in order, and what follows from it: whether a tone sounds or waits
// at a given program time.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek::testing {

class SpeakerLog {
public:
    void play(const ToneSegment& tone) {
        played.push_back(tone);
        ends_.push_back(tone.run_start + period_offset(tone.first_period + tone.length));
    }
    // Every tone told so far ends at `at` at the latest.
    void stop(Nanos at) {
        stops.push_back(at);
        for (std::size_t i = 0; i < ends_.size(); ++i) ends_[i] = std::min(ends_[i], at);
    }

    // Whether a tone told sounds, or waits to sound, at program time `t`.
    bool busy_at(Nanos t) const {
        for (std::size_t i = 0; i < played.size(); ++i) {
            if (played[i].run_start <= t && t < ends_[i]) return true;
        }
        return false;
    }

    std::vector<ToneSegment> played;
    std::vector<Nanos> stops;

private:
    std::vector<Nanos> ends_;  // program time at which each tone told ends, stops counted
};

}  // namespace zumplek::testing
