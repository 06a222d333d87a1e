/*
 * Fits the largest 4:3 picture into the output, centred between black bars, and picks a
 * whole-number prescale for each axis.
 */
#include "platform/sdl/sdl_viewport.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/platform.hpp"

namespace zumplek {

namespace {

// The shown picture's aspect ratio, width to height.
constexpr std::int64_t ASPECT_W = 4;
constexpr std::int64_t ASPECT_H = 3;

int prescale_for(int final_size, int source_size, int max_texture) {
    int factor = std::max(1, final_size / source_size);
    // A max_texture of 0 or less sets no limit; the outer max keeps the factor at least 1.
    if (max_texture > 0) factor = std::max(1, std::min(factor, max_texture / source_size));
    return factor;
}

}  // namespace

Viewport compute_viewport(int output_w, int output_h, int max_texture) {
    Viewport view;
    if (output_w <= 0 || output_h <= 0) return view;
    const std::int64_t w = output_w;
    const std::int64_t h = output_h;
    std::int64_t width = w;
    std::int64_t height = h;
    // Cross-multiplied in 64 bits to avoid fractions and overflow: 1920 x 1080 gives 5760 > 4320,
    // so the width becomes 1440, with 240 left on each side.
    if (w * ASPECT_H <= h * ASPECT_W) {
        height = w * ASPECT_H / ASPECT_W;  // full width, bars above and below
    } else {
        width = h * ASPECT_W / ASPECT_H;  // full height, bars left and right
    }
    // Rounding down can leave nothing: a 1 x 1 output gets height 3 / 4 = 0.
    if (width <= 0 || height <= 0) return view;
    view.target = {static_cast<int>((w - width) / 2), static_cast<int>((h - height) / 2),
                   static_cast<int>(width), static_cast<int>(height)};
    view.prescale_x = prescale_for(view.target.w, Frame::WIDTH, max_texture);
    view.prescale_y = prescale_for(view.target.h, Frame::HEIGHT, max_texture);
    return view;
}

}  // namespace zumplek
