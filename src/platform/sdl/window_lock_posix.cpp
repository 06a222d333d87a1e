/*
 * Both calls do nothing here, so callers need no platform check.
 */
#include "platform/sdl/window_lock.hpp"

namespace zumplek {

void set_lock_hints() {}

void hold_keyboard(SDL_Window*) {}

}  // namespace zumplek
