// The browser backend: the page's canvas, its keydown events, Web Audio and performance.now.
// Every wait gives the browser its thread back (ASYNCIFY) and resumes on the next key or at
// the deadline, through one setTimeout; nothing runs while the drill waits for a key.
#pragma once

#include <memory>

#include "platform/platform.hpp"

namespace zumplek {

// The page must hold the canvases and the script of web/page.js.
std::unique_ptr<Platform> make_web_platform();

}  // namespace zumplek
