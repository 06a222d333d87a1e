// What a test platform's speaker was told, and whether a tone sounds at a given moment by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek::testing {

struct SpeakerLog {
    std::vector<ToneSegment> played;
    std::vector<Nanos> stops;
    std::size_t played_at_last_stop = 0;  // a stop drops every tone given before it

    void play(const ToneSegment& tone) { played.push_back(tone); }
    void stop(Nanos at) {
        stops.push_back(at);
        played_at_last_stop = played.size();
    }
    // Whether a tone given since the last stop sounds or waits at `t`.
    bool busy_at(Nanos t) const {
        if (played.size() == played_at_last_stop) return false;
        const ToneSegment& last = played.back();
        return t >= last.run_start &&
               t < last.run_start + period_offset(last.first_period + last.length);
    }
};

}  // namespace zumplek::testing
