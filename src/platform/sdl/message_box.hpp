// A message box on the desktop, for a failure at start that the teacher would otherwise never
// see (the program was started from the desktop's menu, and standard error goes nowhere).
#pragma once

#include <string>

namespace zumplek {

// Shows `message` under `title` in a box with one button and returns when it is closed; true
// when a box was shown. Shows nothing where no desktop can be reached, or where the video
// driver is one that shows nothing (SDL_VIDEODRIVER dummy or offscreen).
bool show_message_box(const std::string& title, const std::string& message);

}  // namespace zumplek
