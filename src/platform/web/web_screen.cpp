/*
 * Turns each indexed frame into RGBA pixels and hands the page just the rectangle that changed.
 * Comparison runs against a kept copy of the last frame. That copy is replaced on every call,
 * after the comparison and even when nothing is drawn.
 */
#include "platform/web/web_screen.hpp"

#include <algorithm>

#include "platform/web/page_contract.hpp"

namespace zumplek {

namespace {

// Inclusive corners, started inverted so that min and max take over the first differing row and an
// untouched box reads as empty.
struct Box {
    int x0 = Frame::WIDTH, y0 = Frame::HEIGHT, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
};

Box changed_box(const Frame& before, const Frame& after) {
    Box box;
    for (int y = 0; y < Frame::HEIGHT; ++y) {
        const auto* a = before.pixels.data() + y * Frame::WIDTH;
        const auto* b = after.pixels.data() + y * Frame::WIDTH;
        int first = 0;
        while (first < Frame::WIDTH && a[first] == b[first]) ++first;
        if (first == Frame::WIDTH) continue;
        // Needs no bound: the column found from the left differs, so this scan stops there at the
        // latest.
        int last = Frame::WIDTH - 1;
        while (a[last] == b[last]) --last;
        box.x0 = std::min(box.x0, first);
        box.x1 = std::max(box.x1, last);
        box.y0 = std::min(box.y0, y);
        box.y1 = y;
    }
    return box;
}

}  // namespace

void WebScreen::show(const Frame& frame) {
    Box box{0, 0, Frame::WIDTH - 1, Frame::HEIGHT - 1};
    // A new palette can recolour pixels whose index stayed the same.
    if (!first_ && frame.palette == shown_.palette) box = changed_box(shown_, frame);
    first_ = false;
    shown_ = frame;
    if (box.empty()) return;
    const int w = box.x1 - box.x0 + 1;
    const int h = box.y1 - box.y0 + 1;
    rgba_.resize(static_cast<std::size_t>(w * h * 4));
    std::uint8_t* out = rgba_.data();
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            const Rgb c =
                frame.palette[frame.pixels[static_cast<std::size_t>(y * Frame::WIDTH + x)] & 15];
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            *out++ = 255;
        }
    }
    page_draw(box.x0, box.y0, w, h, rgba_.data());
}

}  // namespace zumplek
