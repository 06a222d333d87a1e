#include "platform/sdl/sdl_screen.hpp"

#include <algorithm>
#include <string>

#include "platform/sdl/sdl_platform.hpp"
#include "platform/sdl/sdl_viewport.hpp"

namespace zumplek {

namespace {

std::uint32_t argb(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

}  // namespace

SdlScreen::SdlScreen(SDL_Window* window)
    : argb_(static_cast<std::size_t>(Frame::WIDTH) * Frame::HEIGHT, argb(Rgb{0, 0, 0})) {
    // SDL's own software renderer into the window's shared-memory surface: a 320 x 200 picture
    // that changes only on a key needs no GPU, and this way no OpenGL driver is loaded (on a
    // machine without a GPU driver, Mesa's software rasteriser alone holds ~90 MB and a thread
    // per core, and starts slower). The environment still decides when it names a driver
    // (SDL_RENDER_DRIVER=opengl, SDL_FRAMEBUFFER_ACCELERATION=1).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_.reset(
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window, -1, 0));
    if (!renderer_) {
        throw DisplayError(std::string("cannot draw in the window: ") + SDL_GetError());
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        const int w = info.max_texture_width;
        const int h = info.max_texture_height;
        max_texture_ = (w > 0 && h > 0) ? std::min(w, h) : std::max(w, h);
    }
    targets_ = SDL_RenderTargetSupported(renderer_.get()) == SDL_TRUE;
}

void SdlScreen::show(const Frame& frame) {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = argb(frame.palette[i]);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        argb_[i] = colours[frame.pixels[i] & 0x0F];
    }
    repaint();
}

void SdlScreen::drop_textures() {
    prescaled_.reset();
    source_.reset();
    prescaled_x_ = prescaled_y_ = 0;
}

SDL_Texture* SdlScreen::prescaled_texture(int factor_x, int factor_y) {
    if (prescaled_ && prescaled_x_ == factor_x && prescaled_y_ == factor_y) {
        return prescaled_.get();
    }
    prescaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, Frame::WIDTH * factor_x,
                                       Frame::HEIGHT * factor_y));
    prescaled_x_ = factor_x;
    prescaled_y_ = factor_y;
    if (prescaled_) SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
    return prescaled_.get();
}

void SdlScreen::repaint() {
    SDL_Renderer* renderer = renderer_.get();
    int output_w = 0, output_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &output_w, &output_h) != 0) return;
    const Viewport view = compute_viewport(output_w, output_h, max_texture_);

    if (!source_) {
        source_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, Frame::WIDTH, Frame::HEIGHT));
        if (source_) SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
    }
    // What is drawn onto the output: the prescaled picture, or, where the renderer cannot
    // draw into textures, the source itself (even pixels only at whole factors then).
    SDL_Texture* picture = nullptr;
    if (source_ && view.target.w > 0) {
        SDL_UpdateTexture(source_.get(), nullptr, argb_.data(),
                          Frame::WIDTH * static_cast<int>(sizeof(std::uint32_t)));
        picture = source_.get();
        if (targets_) {
            if (SDL_Texture* prescaled = prescaled_texture(view.prescale_x, view.prescale_y);
                prescaled && SDL_SetRenderTarget(renderer, prescaled) == 0) {
                SDL_RenderCopy(renderer, source_.get(), nullptr, nullptr);
                picture = prescaled;
            }
        }
    }
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (picture) {
        const SDL_Rect target{view.target.x, view.target.y, view.target.w, view.target.h};
        SDL_RenderCopy(renderer, picture, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
}

}  // namespace zumplek
