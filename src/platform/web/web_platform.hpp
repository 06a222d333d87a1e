// The browser backend: the page's canvas, its keydown events, Web Audio and performance.now.
// Every wait gives the browser its thread back (ASYNCIFY) and resumes on the next key or at
// the deadline, through one setTimeout; nothing runs while the drill waits for a key.
#pragma once

#include <memory>

#include "platform/platform.hpp"

namespace zumplek {

struct WebOptions {
    int volume = 100;   // VOLUME: 0..100; 0 plays silence, the timing unchanged
    bool lock = false;  // LOCK: leaving the page while the drill runs asks the browser's question
};

// The page must hold the canvases and the scripts of web/.
std::unique_ptr<Platform> make_web_platform(const WebOptions& options);

}  // namespace zumplek
