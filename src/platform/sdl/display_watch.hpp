// Notices when the window or the connection to the display is taken away from outside (another
// program destroys the window or kills the connection, the X server ends), which Xlib would
// otherwise answer by ending the process on the spot, with none of the closing steps.
#pragma once

#include <SDL.h>

#include <atomic>
#include <optional>
#include <string>

namespace zumplek {

class DisplayWatch {
public:
    // Construct before SDL_Init, which keeps the error handler found there and gives it back
    // at SDL_Quit; destroy after SDL_Quit.
    DisplayWatch();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // Watches `window`'s display connection and its destruction (SDL's window-manager events
    // are turned on for it).
    void watch(SDL_Window* window);
    // Takes note of an SDL_SYSWMEVENT that tells of the window's destruction.
    void see(const SDL_Event& event);
    // Why the window can no longer be used, or nothing while it can.
    std::optional<std::string> lost() const;

private:
    unsigned long window_id_ = 0;  // the window's X11 id, 0 unless on X11
    bool destroyed_ = false;
    std::atomic<bool> disconnected_{false};  // set by Xlib, maybe on another thread
    bool installed_ = false;
};

}  // namespace zumplek
