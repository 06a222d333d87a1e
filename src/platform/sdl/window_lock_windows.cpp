#include "platform/sdl/window_lock.hpp"

namespace zumplek {

void set_lock_hints() {
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    // The system's keys (the Windows key, Alt+Tab) too, not only the window's own.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
}

void hold_keyboard(SDL_Window* window) {
    SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
}

}  // namespace zumplek
