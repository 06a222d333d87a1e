// Where the 320 x 200 screen goes on the window's output: at 4:3, as a display of its time
// showed it (each pixel 1.2 times as tall as wide), as large as fits, centred between black
// bars, every source pixel the same size ("sharp bilinear": a whole-number nearest-neighbour
// prescale, then one linear fit to the final rectangle).
#pragma once

namespace zumplek {

struct ViewRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct Viewport {
    ViewRect target;     // the picture's place on the output, in output pixels
    int prescale_x = 1;  // whole-number factors of the nearest-neighbour prescale
    int prescale_y = 1;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The layout for an output of `output_w` x `output_h` pixels (the window surface's size, so
// HiDPI is counted). The prescale is the largest whole factor that does not exceed the final
// size in each direction (at least 1) and keeps the prescaled picture within `max_texture`
// pixels a side (0: no limit). An empty output gives an empty target.
Viewport compute_viewport(int output_w, int output_h, int max_texture = 0);

}  // namespace zumplek
