#include "platform/sdl/message_box.hpp"

#include <SDL.h>

#include <cstring>

#include "text/wrapped_text.hpp"

namespace zumplek {

namespace {

bool set(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0';
}

// A driver chosen to show nothing: a box would wait for a click that nobody can give.
bool shows_nothing() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver != nullptr &&
           (std::strstr(driver, "dummy") != nullptr || std::strstr(driver, "offscreen") != nullptr);
}

// SDL's box does not wrap its text: at this many characters a line fits on any screen from
// 800 pixels wide in the box's own font.
constexpr std::size_t BOX_COLUMNS = 72;

}  // namespace

bool show_message_box(const std::string& title, const std::string& message) {
    if (shows_nothing() || (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))) return false;
    // SDL opens the box on its own connection to the desktop, with or without SDL_Init.
    const std::string wrapped = wrap_text(message, BOX_COLUMNS);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), wrapped.c_str(),
                                    nullptr) == 0;
}

}  // namespace zumplek
