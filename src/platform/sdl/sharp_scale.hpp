// "Sharp bilinear" worked out directly: a whole-number prescale then one linear fit is, per
// axis, two source pixels and a fixed weight per output pixel, tabled once per output size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek {

// One axis: for each output pixel, the two source pixels it mixes and the weight of the second
// (0..256, 0 where both are the same pixel).
struct ScaleAxis {
    std::vector<std::uint16_t> first;
    std::vector<std::uint16_t> second;
    std::vector<std::uint16_t> weight;
    int size() const { return static_cast<int>(first.size()); }
};

// The taps of `target` output pixels showing `source` pixels prescaled by `prescale` (at least
// 1) and fitted linearly, sampled at pixel centres with the edges clamped, as a renderer's
// linear filter does. An empty axis when `source` or `target` is not positive.
ScaleAxis make_scale_axis(int source, int prescale, int target);

// A half-open range of pixels on one axis.
struct Span {
    int begin = 0, end = 0;
    bool empty() const { return end <= begin; }
    friend bool operator==(const Span&, const Span&) = default;
};

// The output pixels of `axis` that read any source pixel in `source` (empty if none).
Span output_span(const ScaleAxis& axis, Span source);

// The source rectangle, as a span per axis.
struct SourceRect {
    Span x, y;
    friend bool operator==(const SourceRect&, const SourceRect&) = default;
};

// The smallest rectangle holding every pixel that shows another colour in `after` than in
// `before` (a palette change counts only where a pixel shows it); nothing when the two look
// the same.
std::optional<SourceRect> changed_rect(const Frame& before, const Frame& after);

// Writes output pixels `out_x` x `out_y` of `frame` scaled by `xs` and `ys`. `colours` holds
// each colour number's 32-bit pixel value with four 8-bit lanes (any order: each lane is mixed
// on its own). `origin` is the picture's top-left output pixel, `pitch` the pixels per row.
void compose(const Frame& frame, const std::array<std::uint32_t, 16>& colours, const ScaleAxis& xs,
             const ScaleAxis& ys, Span out_x, Span out_y, std::uint32_t* origin, int pitch);

}  // namespace zumplek
