// Where the 320 x 200 screen lands on outputs of many shapes: 4:3, centred, whole-number
// prescale that never exceeds the final size.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_viewport.hpp"

namespace zumplek {
namespace {

struct ViewportCase {
    const char* what;
    int output_w, output_h, max_texture;
    Viewport expected;
};

class ViewportTable : public testing::TestWithParam<ViewportCase> {};

TEST_P(ViewportTable, FitsCentresAndPrescales) {
    const ViewportCase& c = GetParam();
    EXPECT_EQ(compute_viewport(c.output_w, c.output_h, c.max_texture), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ViewportTable,
    testing::Values(
        ViewportCase{"exact 4:3 at 3x", 960, 720, 0, {{0, 0, 960, 720}, 3, 3}},
        ViewportCase{"the same window at HiDPI 2x", 1920, 1440, 0, {{0, 0, 1920, 1440}, 6, 7}},
        ViewportCase{
            "wide full HD: bars left and right", 1920, 1080, 0, {{240, 0, 1440, 1080}, 4, 5}},
        ViewportCase{"full HD at 2x", 3840, 2160, 0, {{480, 0, 2880, 2160}, 9, 10}},
        ViewportCase{"tall window: bars above and below", 640, 1000, 0, {{0, 260, 640, 480}, 2, 2}},
        ViewportCase{"odd remainder splits with the extra pixel after",
                     801,
                     600,
                     0,
                     {{0, 0, 800, 600}, 2, 3}},
        ViewportCase{"a bar of one pixel at the bottom", 640, 481, 0, {{0, 0, 640, 480}, 2, 2}},
        ViewportCase{"the source size itself is not 4:3", 320, 200, 0, {{27, 0, 266, 200}, 1, 1}},
        ViewportCase{"tiny window: prescale stays 1", 100, 50, 0, {{17, 0, 66, 50}, 1, 1}},
        ViewportCase{"tiny and tall", 40, 300, 0, {{0, 135, 40, 30}, 1, 1}},
        ViewportCase{"too small to show anything", 1, 1, 0, {}},
        ViewportCase{"minimised", 0, 0, 0, {}},
        ViewportCase{
            "texture limit caps the prescale", 3840, 2160, 2048, {{480, 0, 2880, 2160}, 6, 10}}));

// For every output from tiny to 4K: the picture is inside the output, at 4:3 to within a
// pixel, centred to within a pixel, touching two opposite edges, and the prescaled picture is
// never larger than the final one (so the linear fit only ever enlarges, by less than 2x).
TEST(Viewport, KeepsItsPromisesForEveryShape) {
    for (int w = 8; w <= 4000; w += 37) {
        for (int h = 8; h <= 2400; h += 29) {
            const Viewport v = compute_viewport(w, h);
            const ViewRect& r = v.target;
            ASSERT_GT(r.w, 0) << w << "x" << h;
            ASSERT_GT(r.h, 0) << w << "x" << h;
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.w, w);
            ASSERT_LE(r.y + r.h, h);
            ASSERT_TRUE(r.w == w || r.h == h) << w << "x" << h;
            ASSERT_LE(std::abs(r.w * 3 - r.h * 4), 4) << w << "x" << h;
            ASSERT_LE(std::abs((w - r.x - r.w) - r.x), 1) << w << "x" << h;
            ASSERT_LE(std::abs((h - r.y - r.h) - r.y), 1) << w << "x" << h;
            if (r.w >= 320) {
                ASSERT_LE(320 * v.prescale_x, r.w);
                ASSERT_GT(320 * (v.prescale_x + 1), r.w);
            } else {
                ASSERT_EQ(v.prescale_x, 1);
            }
            if (r.h >= 200) {
                ASSERT_LE(200 * v.prescale_y, r.h);
                ASSERT_GT(200 * (v.prescale_y + 1), r.h);
            } else {
                ASSERT_EQ(v.prescale_y, 1);
            }
        }
    }
}

}  // namespace
}  // namespace zumplek
