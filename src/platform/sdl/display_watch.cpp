#include "platform/sdl/display_watch.hpp"

#include <SDL_syswm.h>

#include "text/translation.hpp"

#if defined(ZUMPLEK_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define ZUMPLEK_WATCH_X11 1
#endif

namespace zumplek {

#if ZUMPLEK_WATCH_X11

namespace {

// Xlib's handlers belong to the whole process and are given no data of ours: the handler
// that was there before is kept here, for the errors that are not ours to forgive.
std::atomic<XErrorHandler> previous_error_handler{nullptr};
std::atomic<XIOErrorHandler> previous_io_error_handler{nullptr};

// Set once the window is known to be destroyed: every error after that (a GL drawable's, say,
// while the renderer is given back) follows from it.
std::atomic<bool> window_gone{false};

// A request to a window or a picture that is gone (destroyed from outside, or with its
// connection) has failed; the loss itself is told by the window's DestroyNotify or by the
// broken connection, so the error is no reason to end the process.
int forgive_lost_windows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable || window_gone.load())
        return 0;
    const XErrorHandler previous = previous_error_handler.load();
    return previous != nullptr ? previous(display, error) : 0;
}

// Xlib's own handler prints its message; the program tells the loss in its own words instead.
int quiet_on_broken_connection(Display*) {
    return 0;
}

// Called where Xlib would end the process: the connection is marked broken, and Xlib's later
// calls on it return at once. SDL's wait for events would go on for ever, finding the dead
// connection readable and nothing in it, so an event of its own queue ends that wait.
void note_broken_connection(Display*, void* flag) {
    static_cast<std::atomic<bool>*>(flag)->store(true);
    SDL_Event wake{};
    wake.type = SDL_QUIT;  // the platform tells the broken connection before any quit
    SDL_PushEvent(&wake);
}

}  // namespace

DisplayWatch::DisplayWatch() {
    previous_error_handler.store(XSetErrorHandler(forgive_lost_windows));
    previous_io_error_handler.store(XSetIOErrorHandler(quiet_on_broken_connection));
    installed_ = true;
}

DisplayWatch::~DisplayWatch() {
    if (!installed_) return;
    XSetErrorHandler(previous_error_handler.exchange(nullptr));
    window_gone.store(false);
    XSetIOErrorHandler(previous_io_error_handler.exchange(nullptr));
}

void DisplayWatch::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    window_id_ = info.info.x11.window;
    XSetIOErrorExitHandler(info.info.x11.display, note_broken_connection, &disconnected_);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void DisplayWatch::see(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || window_id_ == 0) return;
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == window_id_) {
        destroyed_ = true;
        window_gone.store(true);
    }
}

#else

DisplayWatch::DisplayWatch() = default;
DisplayWatch::~DisplayWatch() = default;
void DisplayWatch::watch(SDL_Window*) {}
void DisplayWatch::see(const SDL_Event&) {}

#endif

std::optional<std::string> DisplayWatch::lost() const {
    if (disconnected_.load()) {
        return std::string(
            tr("the connection to the display was broken (another program "
               "killed the window, or the display ended)"));
    }
    if (destroyed_) return std::string(tr("another program destroyed the window"));
    return std::nullopt;
}

}  // namespace zumplek
