// The screen in the window: the renderer, its textures and the last frame, which is kept so
// that the window can be painted again when it is uncovered or resized.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek {

class SdlScreen {
public:
    // Makes a renderer for `window`; throws DisplayError naming the cause when none can be made.
    explicit SdlScreen(SDL_Window* window);

    // Keeps `frame` as the picture and shows it.
    void show(const Frame& frame);
    // Shows the kept picture again at the window's present size (black before the first frame).
    void repaint();
    // The renderer lost its textures (a device reset): they are made anew at the next paint.
    void drop_textures();

private:
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

    SDL_Texture* prescaled_texture(int factor_x, int factor_y);

    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    TexturePtr source_;     // 320 x 200, nearest neighbour
    TexturePtr prescaled_;  // the source times whole factors, drawn with linear filtering
    int prescaled_x_ = 0, prescaled_y_ = 0;
    int max_texture_ = 0;              // the renderer's largest texture side, 0 if it names none
    bool targets_ = false;             // whether the renderer can draw into textures
    std::vector<std::uint32_t> argb_;  // the kept picture, ARGB8888, row by row
};

}  // namespace zumplek
