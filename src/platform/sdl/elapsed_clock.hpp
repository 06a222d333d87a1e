// The SDL backend's program clock: monotonic time since the backend was made, so a capture on
// the program clock starts at its sample 0.
#pragma once

#include <chrono>

#include "platform/platform.hpp"

namespace zumplek {

class ElapsedClock {
public:
    // Time since construction, on the steady clock (which every deadline is measured against).
    Nanos now() const {
        return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - origin_);
    }

private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

}  // namespace zumplek
