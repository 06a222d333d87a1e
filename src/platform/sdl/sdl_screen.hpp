// The screen in the window: the window's own surface, the scaling tables for its present size
// and the last frame, which is kept so that the window can be painted again when it is
// uncovered or resized, and so that a new frame redraws only where it differs.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.hpp"
#include "platform/sdl/sdl_viewport.hpp"
#include "platform/sdl/sharp_scale.hpp"

namespace zumplek {

class SdlScreen {
public:
    // Draws into `window`'s surface; throws DisplayError naming the cause when it has none.
    explicit SdlScreen(SDL_Window* window);

    // Keeps `frame` as the picture and shows it, redrawing only the pixels it changes.
    void show(const Frame& frame);
    // Draws the whole kept picture again at the window's present size (black before the first
    // frame) and shows all of the window.
    void repaint();

private:
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };

    // The window's surface with the layout made for its size, or null when there is none.
    SDL_Surface* surface_for_drawing();
    // Composes the output pixels `out_x` x `out_y` of the kept picture and returns their
    // rectangle on the window.
    SDL_Rect draw(SDL_Surface* surface, Span out_x, Span out_y);

    SDL_Window* window_;
    int surface_w_ = 0, surface_h_ = 0;
    Viewport view_;
    ScaleAxis xs_, ys_;
    std::array<std::uint32_t, 16> colours_{};  // the kept palette in the drawing's format
    // Where the window's format is not four 8-bit lanes: drawn here, then converted.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> scratch_;
    std::unique_ptr<Frame> frame_;  // the kept picture (all black before the first frame)
};

}  // namespace zumplek
