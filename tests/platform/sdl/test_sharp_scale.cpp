// The window's picture composed from the 320 x 200 colour numbers: the per-axis taps of the
// whole-number prescale and linear fit, the rectangle a new frame changes, and redrawing only
// that rectangle.
#include <gtest/gtest.h>

#include <random>

#include "platform/sdl/sdl_viewport.hpp"
#include "platform/sdl/sharp_scale.hpp"

namespace zumplek {
namespace {

TEST(ScaleAxis, AWholeFactorIsNearestNeighbour) {
    const ScaleAxis axis = make_scale_axis(Frame::WIDTH, 3, 960);
    ASSERT_EQ(axis.size(), 960);
    for (int i = 0; i < axis.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(axis.first[at], i / 3) << i;
        EXPECT_EQ(axis.weight[at], 0) << i;
    }
}

TEST(ScaleAxis, MixesNeighboursByTheDistanceOfThePixelCentre) {
    // Two pixels stretched to four: centres at 0.25 (clamped), 0.75 and 1.25 ... of a source
    // pixel, less a half.
    const ScaleAxis axis = make_scale_axis(2, 1, 4);
    EXPECT_EQ(axis.first, (std::vector<std::uint16_t>{0, 0, 0, 1}));
    EXPECT_EQ(axis.second, (std::vector<std::uint16_t>{0, 1, 1, 1}));
    EXPECT_EQ(axis.weight, (std::vector<std::uint16_t>{0, 64, 192, 0}));
}

struct AxisCase {
    int source, target;
};

class ScaleAxisShapes : public testing::TestWithParam<AxisCase> {};

// What the window's screenshots rely on: each source pixel's centre shows that pixel alone,
// and every output pixel mixes at most two neighbours, in order.
TEST_P(ScaleAxisShapes, SourceCentresArePureAndTapsAreNeighbours) {
    const auto [source, target] = GetParam();
    const int prescale = std::max(1, target / source);
    const ScaleAxis axis = make_scale_axis(source, prescale, target);
    ASSERT_EQ(axis.size(), target);
    for (int i = 0; i < target; ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_LE(axis.first[at], axis.second[at]);
        EXPECT_LE(axis.second[at] - axis.first[at], 1);
        EXPECT_LT(axis.second[at], source);
        EXPECT_LT(axis.weight[at], 256);
        if (i > 0) {
            EXPECT_GE(axis.first[at], axis.first[at - 1]);
        }
    }
    for (int s = 0; s < source; ++s) {
        const auto centre = static_cast<std::size_t>((2 * s + 1) * target / (2 * source));
        EXPECT_EQ(axis.first[centre], s) << "source pixel " << s;
        EXPECT_EQ(axis.weight[centre], 0) << "source pixel " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaleAxisShapes,
                         testing::Values(AxisCase{320, 960}, AxisCase{200, 720}, AxisCase{320, 666},
                                         AxisCase{200, 500}, AxisCase{320, 1440},
                                         AxisCase{200, 1080}, AxisCase{320, 1365},
                                         AxisCase{200, 1024}, AxisCase{320, 320}));

TEST(OutputSpan, CoversThePixelsThatReadTheSource) {
    const ScaleAxis whole = make_scale_axis(Frame::WIDTH, 3, 960);
    EXPECT_EQ(output_span(whole, {5, 7}), (Span{15, 21}));
    EXPECT_TRUE(output_span(whole, {4, 4}).empty());
    // Stretched past the whole factor, the mixed pixels next to the span read it too.
    const ScaleAxis fitted = make_scale_axis(Frame::HEIGHT, 2, 500);
    const Span span = output_span(fitted, {10, 11});
    for (int i = 0; i < fitted.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const bool reads = fitted.first[at] == 10 || (fitted.weight[at] && fitted.second[at] == 10);
        EXPECT_EQ(reads, i >= span.begin && i < span.end) << i;
    }
}

Frame palette_frame() {
    Frame frame;
    for (std::size_t i = 0; i < frame.palette.size(); ++i) {
        const auto v = static_cast<std::uint8_t>(i * 16);
        frame.palette[i] = Rgb{v, static_cast<std::uint8_t>(255 - v), v};
    }
    return frame;
}

TEST(ChangedRect, BoundsWhatShowsDifferently) {
    const Frame before = palette_frame();
    EXPECT_FALSE(changed_rect(before, before));

    Frame after = before;
    after.pixels[5 * Frame::WIDTH + 7] = 3;
    after.pixels[9 * Frame::WIDTH + 2] = 4;
    EXPECT_EQ(changed_rect(before, after), (SourceRect{{2, 8}, {5, 10}}));

    // Another colour number that shows the same colour changes nothing on the screen.
    Frame same_look = before;
    same_look.palette[6] = same_look.palette[0];
    Frame renumbered = same_look;
    renumbered.pixels[100] = 6;
    EXPECT_FALSE(changed_rect(same_look, renumbered));

    // A new colour for a number changes every pixel of that number.
    Frame recoloured = before;
    recoloured.palette[0] = Rgb{1, 2, 3};
    EXPECT_EQ(changed_rect(before, recoloured),
              (SourceRect{{0, Frame::WIDTH}, {0, Frame::HEIGHT}}));
}

TEST(Compose, MixesEachByteLaneOnItsOwn) {
    Frame frame;
    frame.pixels[0] = 1;
    frame.pixels[1] = 2;
    std::array<std::uint32_t, 16> colours{};
    colours[1] = 0xFF000080u;
    colours[2] = 0x00FF0080u;
    std::array<std::uint32_t, 4> out{};
    compose(frame, colours, make_scale_axis(2, 1, 4), make_scale_axis(1, 1, 1), {0, 4}, {0, 1},
            out.data(), 4);
    EXPECT_EQ(out,
              (std::array<std::uint32_t, 4>{0xFF000080u, 0xBF400080u, 0x40BF0080u, 0x00FF0080u}));
}

// Drawing only the changed rectangle over the previous picture gives the whole new picture.
TEST(Compose, RedrawingTheChangedRectangleEqualsDrawingAll) {
    for (const auto& [w, h] : {std::pair{960, 720}, std::pair{900, 500}, std::pair{1280, 1024}}) {
        const Viewport view = compute_viewport(w, h);
        const ScaleAxis xs = make_scale_axis(Frame::WIDTH, view.prescale_x, view.target.w);
        const ScaleAxis ys = make_scale_axis(Frame::HEIGHT, view.prescale_y, view.target.h);
        std::array<std::uint32_t, 16> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            colours[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0F1E2D);
        }
        std::mt19937 random(7);
        Frame before = palette_frame();
        for (auto& p : before.pixels) p = static_cast<std::uint8_t>(random() % 16);
        Frame after = before;
        for (int y = 41; y < 49; ++y) {
            for (int x = 16; x < 32; ++x) {
                after.pixels[static_cast<std::size_t>(y * Frame::WIDTH + x)] =
                    static_cast<std::uint8_t>(random() % 16);
            }
        }
        const auto n = static_cast<std::size_t>(view.target.w) * view.target.h;
        std::vector<std::uint32_t> updated(n), whole(n);
        compose(before, colours, xs, ys, {0, xs.size()}, {0, ys.size()}, updated.data(),
                view.target.w);
        const std::optional<SourceRect> changed = changed_rect(before, after);
        ASSERT_TRUE(changed);
        compose(after, colours, xs, ys, output_span(xs, changed->x), output_span(ys, changed->y),
                updated.data(), view.target.w);
        compose(after, colours, xs, ys, {0, xs.size()}, {0, ys.size()}, whole.data(),
                view.target.w);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(updated[i], whole[i])
                << w << "x" << h << " at " << i % view.target.w << "," << i / view.target.w;
        }
    }
}

}  // namespace
}  // namespace zumplek
