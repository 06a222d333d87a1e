#include "platform/sdl/sdl_screen.hpp"

#include <string>

#include "platform/sdl/sdl_platform.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

// Whether each colour of `format` is one whole byte of a 32-bit pixel, so that the lanes can
// be mixed without knowing their order.
bool four_byte_lanes(const SDL_PixelFormat& format) {
    const auto byte_lane = [](Uint32 mask) {
        return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
    };
    return format.BytesPerPixel == 4 && byte_lane(format.Rmask) && byte_lane(format.Gmask) &&
           byte_lane(format.Bmask);
}

}  // namespace

SdlScreen::SdlScreen(SDL_Window* window) : window_(window), frame_(std::make_unique<Frame>()) {
    // SDL's own window surface, a shared-memory image on X11: a 320 x 200 picture that changes
    // only on a key needs no GPU, and this way no OpenGL driver is loaded (on a machine without
    // a GPU driver, Mesa's software rasteriser alone holds ~90 MB and a thread per core, and
    // starts slower). The environment still decides when it asks for acceleration
    // (SDL_FRAMEBUFFER_ACCELERATION=1, with SDL_RENDER_DRIVER naming the renderer).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window_)) {
        throw DisplayError(
            tr_fill("cannot draw in the window: {cause}", {{"cause", SDL_GetError()}}));
    }
}

SDL_Surface* SdlScreen::surface_for_drawing() {
    // The surface is made anew when the window's size changes; its size is in pixels, so a
    // HiDPI output is counted.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return nullptr;
    if (surface->w != surface_w_ || surface->h != surface_h_ || xs_.size() != view_.target.w) {
        surface_w_ = surface->w;
        surface_h_ = surface->h;
        view_ = compute_viewport(surface_w_, surface_h_);
        xs_ = make_scale_axis(Frame::WIDTH, view_.prescale_x, view_.target.w);
        ys_ = make_scale_axis(Frame::HEIGHT, view_.prescale_y, view_.target.h);
    }
    return surface;
}

SDL_Rect SdlScreen::draw(SDL_Surface* surface, Span out_x, Span out_y) {
    const SDL_Rect rect{view_.target.x + out_x.begin, view_.target.y + out_y.begin,
                        out_x.end - out_x.begin, out_y.end - out_y.begin};
    SDL_Surface* into = surface;
    if (!four_byte_lanes(*surface->format)) {
        if (!scratch_ || scratch_->w != surface->w || scratch_->h != surface->h) {
            scratch_.reset(SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                          SDL_PIXELFORMAT_ARGB8888));
            if (!scratch_) return {};
        }
        into = scratch_.get();
    }
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Rgb c = frame_->palette[i];
        colours_[i] = SDL_MapRGB(into->format, c.r, c.g, c.b);
    }
    if (SDL_MUSTLOCK(into) && SDL_LockSurface(into) != 0) return {};
    const int pitch = into->pitch / 4;
    auto* origin = static_cast<std::uint32_t*>(into->pixels) +
                   static_cast<std::ptrdiff_t>(view_.target.y) * pitch + view_.target.x;
    compose(*frame_, colours_, xs_, ys_, out_x, out_y, origin, pitch);
    if (SDL_MUSTLOCK(into)) SDL_UnlockSurface(into);
    if (into != surface) {
        SDL_Rect from = rect;
        SDL_Rect to = rect;
        SDL_BlitSurface(into, &from, surface, &to);
    }
    return rect;
}

void SdlScreen::show(const Frame& frame) {
    const std::optional<SourceRect> changed = changed_rect(*frame_, frame);
    *frame_ = frame;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w != surface_w_ || surface->h != surface_h_) {
        repaint();  // a size not yet drawn: the whole window
        return;
    }
    if (!changed || view_.target.w <= 0) return;
    const Span out_x = output_span(xs_, changed->x);
    const Span out_y = output_span(ys_, changed->y);
    if (out_x.empty() || out_y.empty()) return;
    const SDL_Rect rect = draw(surface, out_x, out_y);
    if (rect.w > 0) SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

void SdlScreen::repaint() {
    SDL_Surface* surface = surface_for_drawing();
    if (!surface) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (view_.target.w > 0) draw(surface, {0, view_.target.w}, {0, view_.target.h});
    SDL_UpdateWindowSurface(window_);
}

}  // namespace zumplek
