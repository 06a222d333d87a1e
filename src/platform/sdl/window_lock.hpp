// What the classroom lock asks of the system's windows beyond what every system does (the
// close request and F11 ignored, the window kept in sight): on Windows, Alt+F4 asks nothing and
// the Windows key and Alt+Tab stay with the drill while it has the focus. On Linux the desktop
// keeps its keys.
#pragma once

#include <SDL.h>

namespace zumplek {

// Before the window is made.
void set_lock_hints();
// Once the window is there.
void hold_keyboard(SDL_Window* window);

}  // namespace zumplek
