// The picture on the page: the changed part of each frame, as RGBA, into the 320 x 200
// canvas, and from there into the scaled view.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek {

class WebScreen {
public:
    // Draws what differs from the frame shown before (all of it the first time, or when the
    // palette changed).
    void show(const Frame& frame);

private:
    Frame shown_{};
    bool first_ = true;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace zumplek
