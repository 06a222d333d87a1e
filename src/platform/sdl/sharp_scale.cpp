/*
 * Turns a frame of colour numbers into 32-bit output pixels and works out how little of the output
 * a change touches. make_scale_axis tables the source pixels and weight behind each output pixel;
 * changed_rect compares two frames in source pixels, output_span carries a side of that rectangle
 * over to output pixels, and compose writes the spans it is given. The tables depend on sizes
 * alone, so they hold for every frame until the output size or prescale changes.
 */
#include "platform/sdl/sharp_scale.hpp"

#include <algorithm>
#include <cstddef>

namespace zumplek {

namespace {

// In 256ths the division is a shift by 8, and a lane's sum is at most 255 * 256 + 128 = 65,408, so
// it never carries out of its 16 bits.
constexpr std::uint32_t FULL_WEIGHT = 256;

// Each 8-bit lane of `a` and `b` mixed as a * (256 - w) / 256 + b * w / 256, rounded.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    if (w == 0 || a == b) return a;
    const std::uint32_t v = FULL_WEIGHT - w;
    // Two lanes share one multiplication, each with 16 bits of room, and 0x80 per lane rounds to
    // nearest. Lanes 0 and 255 at w = 64 give (255 * 64 + 128) >> 8 = 64. The mask drops the upper
    // lane's fraction, which the shift moves down between the lanes.
    const std::uint32_t even =
        (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t odd =
        ((((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) >> 8) &
        0x00FF00FFu;
    return even | (odd << 8);
}

}  // namespace

ScaleAxis make_scale_axis(int source, int prescale, int target) {
    ScaleAxis axis;
    if (source <= 0 || target <= 0) return axis;
    const std::int64_t k = std::max(1, prescale);
    const std::int64_t prescaled = source * k;
    const auto n = static_cast<std::size_t>(target);
    axis.first.resize(n);
    axis.second.resize(n);
    axis.weight.resize(n);
    // With source 2, prescale 2 and target 5, the 4 prescaled pixels give pixel 2 num = 15, den =
    // 10: left 1, weight 128, so it mixes source pixels 0 and 1 equally. The other four output
    // pixels end with weight 0 and show one source pixel sharply.
    for (std::int64_t i = 0; i < target; ++i) {
        // The output pixel's centre in prescaled pixels, less half a pixel: (i + 1/2) * P / T
        // - 1/2, kept as the fraction num / den.
        const std::int64_t num = (2 * i + 1) * prescaled - target;
        const std::int64_t den = 2 * std::int64_t{target};
        std::int64_t left = 0;
        std::int64_t weight = 0;
        // A centre at or before that of the first prescaled pixel keeps left and weight at 0,
        // which clamps the near edge.
        if (num > 0) {
            left = num / den;
            weight = ((num % den) * FULL_WEIGHT + den / 2) / den;
        }
        std::int64_t right = std::min(left + 1, prescaled - 1);
        // Rounding can lift the weight to 256, which means the right pixel alone. It becomes the
        // first tap with weight 0, so a stored weight stays below 256.
        if (weight == static_cast<std::int64_t>(FULL_WEIGHT)) left = right;
        if (weight == static_cast<std::int64_t>(FULL_WEIGHT) || weight == 0) {
            right = left;
            weight = 0;
        }
        const auto at = static_cast<std::size_t>(i);
        // Division by k leads from prescaled pixels back to source pixels, whose numbers must fit
        // in 16 bits. Where both taps land in one source pixel there is nothing to mix.
        axis.first[at] = static_cast<std::uint16_t>(left / k);
        axis.second[at] = static_cast<std::uint16_t>(right / k);
        axis.weight[at] =
            axis.first[at] == axis.second[at] ? 0 : static_cast<std::uint16_t>(weight);
    }
    return axis;
}

Span output_span(const ScaleAxis& axis, Span source) {
    if (source.empty()) return {};
    // Both taps grow with the output pixel, so the pixels reading the span are one run.
    const auto reads = [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        const bool second_used = axis.weight[at] != 0;
        const int lo = axis.first[at];
        // A second tap of weight 0 adds nothing to the output, so it does not count as a read.
        const int hi = second_used ? axis.second[at] : lo;
        return hi >= source.begin && lo < source.end;
    };
    int begin = 0;
    while (begin < axis.size() && !reads(begin)) ++begin;
    int end = begin;
    while (end < axis.size() && reads(end)) ++end;
    return {begin, end};
}

std::optional<SourceRect> changed_rect(const Frame& before, const Frame& after) {
    const auto shows = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    // The spans start inside out, so the first differing pixel sets all four sides, and x still
    // being empty at the end means that none differed.
    SourceRect rect{{Frame::WIDTH, 0}, {Frame::HEIGHT, 0}};
    for (int y = 0; y < Frame::HEIGHT; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * Frame::WIDTH;
        for (int x = 0; x < Frame::WIDTH; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            const Rgb was = before.palette[before.pixels[at] & 0x0F];
            const Rgb is = after.palette[after.pixels[at] & 0x0F];
            if (shows(was, is)) continue;
            rect.x = {std::min(rect.x.begin, x), std::max(rect.x.end, x + 1)};
            rect.y = {std::min(rect.y.begin, y), std::max(rect.y.end, y + 1)};
        }
    }
    if (rect.x.empty()) return std::nullopt;
    return rect;
}

void compose(const Frame& frame, const std::array<std::uint32_t, 16>& colours, const ScaleAxis& xs,
             const ScaleAxis& ys, Span out_x, Span out_y, std::uint32_t* origin, int pitch) {
    out_x = {std::max(out_x.begin, 0), std::min(out_x.end, xs.size())};
    out_y = {std::max(out_y.begin, 0), std::min(out_y.end, ys.size())};
    if (out_x.empty() || out_y.empty()) return;
    // One source row at a time, mixed across: the rows an output row mixes are cached.
    const auto width = static_cast<std::size_t>(out_x.end - out_x.begin);
    std::vector<std::uint32_t> upper(width), lower(width);
    // No source row is -1, so the first output row always fills its lines.
    int upper_row = -1, lower_row = -1;
    const auto mix_row = [&](int source_row, std::vector<std::uint32_t>& line) {
        const std::uint8_t* src =
            frame.pixels.data() + static_cast<std::size_t>(source_row) * Frame::WIDTH;
        for (int x = out_x.begin; x < out_x.end; ++x) {
            const auto at = static_cast<std::size_t>(x);
            line[at - static_cast<std::size_t>(out_x.begin)] =
                mix(colours[src[xs.first[at]] & 0x0F], colours[src[xs.second[at]] & 0x0F],
                    xs.weight[at]);
        }
    };
    for (int y = out_y.begin; y < out_y.end; ++y) {
        const auto at = static_cast<std::size_t>(y);
        const int top = ys.first[at];
        const int bottom = ys.second[at];
        if (top != upper_row) {
            // Going down the picture, the row that was the lower one often becomes the upper one;
            // swapping the lines saves mixing it across again.
            if (top == lower_row) {
                std::swap(upper, lower);
                std::swap(upper_row, lower_row);
            } else {
                mix_row(top, upper);
                upper_row = top;
            }
        }
        const std::uint32_t w = ys.weight[at];
        std::uint32_t* out = origin + static_cast<std::ptrdiff_t>(y) * pitch + out_x.begin;
        // Without a second row to mix, the line is copied and the lower cache is left alone.
        if (w == 0) {
            std::copy(upper.begin(), upper.end(), out);
            continue;
        }
        if (bottom != lower_row) {
            mix_row(bottom, lower);
            lower_row = bottom;
        }
        for (std::size_t i = 0; i < width; ++i) out[i] = mix(upper[i], lower[i], w);
    }
}

}  // namespace zumplek
