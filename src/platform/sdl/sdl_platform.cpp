#include "platform/sdl/sdl_platform.hpp"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/files/output_file.hpp"
#include "platform/files/redirected_input.hpp"
#include "platform/files/termination_signals.hpp"
#include "platform/sdl/display_watch.hpp"
#include "platform/sdl/elapsed_clock.hpp"
#include "platform/sdl/input_reader.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "platform/sdl/sdl_screen.hpp"
#include "platform/sdl/sdl_speaker.hpp"
#include "platform/sdl/sdl_trace.hpp"
#include "platform/sdl/window_lock.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

// Checks the capture's path now, so that a path that cannot be written ends the program at its
// start rather than after a whole session; nothing is made before the capture is finished.
std::optional<std::string> checked_capture_path(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    if (const auto reason = unwritable_reason(*path)) {
        throw PlatformError(tr_fill(
            "cannot write {file}: {cause}",
            {{"file", std::string(tr("the sound capture")) + " " + *path}, {"cause", *reason}}));
    }
    return path;
}

// Lets other threads (the signal watcher, the input reader) wake the event wait with an event
// of their own, but only while SDL's event queue exists.
class EventWaker {
public:
    void set_live(bool live) {
        std::lock_guard lock(mutex_);
        live_ = live;
    }
    // Runs on the other thread.
    void wake(Uint32 type) {
        std::lock_guard lock(mutex_);
        if (!live_) return;
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }

private:
    std::mutex mutex_;
    bool live_ = false;
};

bool fell_back_off_screen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // SDL_VIDEODRIVER, when set
    return driver != nullptr && std::strcmp(driver, "offscreen") == 0 &&
           (asked == nullptr || std::strstr(asked, "offscreen") == nullptr);
}

// Why no desktop was reached, from the variables that name one.
std::string no_desktop_cause() {
    std::string cause = tr("no X11 or Wayland desktop could be reached");
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
        cause += tr(" (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    return cause;
}

// SDL's video (with its events) from construction to destruction.
class SdlVideo {
public:
    explicit SdlVideo(EventWaker& waker) : waker_(waker) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            const std::string cause = SDL_GetError();
            SDL_Quit();
            throw DisplayError(cause);
        }
        // With no desktop to reach, SDL falls back to drawing off screen: a window nobody
        // could see or type into. That is no display, unless it was asked for by name.
        if (fell_back_off_screen()) {
            SDL_Quit();
            throw DisplayError(no_desktop_cause());
        }
        waker_.set_live(true);
    }
    ~SdlVideo() {
        waker_.set_live(false);
        if (!keep_video_) {
            SDL_Quit();
            return;
        }
        SDL_QuitSubSystem(SDL_WasInit(0) & ~(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    }
    // After the window or the display was taken away, SDL's video is left as it is: closing it
    // would wait for ever for the window to be hidden. The process ends soon after.
    void keep_video() { keep_video_ = true; }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

private:
    EventWaker& waker_;
    bool keep_video_ = false;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

// A window of the picture's 4:3 shape, the largest whole multiple of 320 x 240 that leaves
// some of the desktop free.
WindowPtr open_window(bool fullscreen, bool lock) {
    // A full-screen window goes to the task bar when another takes the focus; a locked one stays.
    if (lock) {
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        set_lock_hints();
    }
    constexpr int SHAPE_WIDTH = Frame::WIDTH;  // the screen's width at 4:3: 320 x 240
    constexpr int SHAPE_HEIGHT = Frame::WIDTH * 3 / 4;
    int factor = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        factor = std::max(
            1, std::min(usable.w * 85 / 100 / SHAPE_WIDTH, usable.h * 85 / 100 / SHAPE_HEIGHT));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    WindowPtr window(SDL_CreateWindow("ZUMPLEK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      SHAPE_WIDTH * factor, SHAPE_HEIGHT * factor, flags));
    if (!window) {
        throw DisplayError(tr_fill("cannot open a window: {cause}", {{"cause", SDL_GetError()}}));
    }
    if (lock) hold_keyboard(window.get());
    return window;
}

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(const SdlOptions& options)
        : lock_(options.lock),
          signals_([this] { waker_.wake(SDL_QUIT); },
                   options.lock ? Interrupt::ignored : Interrupt::ends),
          video_(waker_),
          capture_path_(checked_capture_path(options.audio_out)),
          trace_(options.trace_file),
          window_(open_window(options.fullscreen, options.lock)),
          screen_(window_.get()),
          speaker_(clock_, SpeakerOptions{capture_path_, options.volume}, trace_) {
        display_.watch(window_.get());
        SDL_ShowCursor(options.fullscreen ? SDL_DISABLE : SDL_ENABLE);
        SDL_StartTextInput();
        screen_.repaint();
        if (options.input_fd) {
            input_event_ = SDL_RegisterEvents(1);
            if (input_event_ == static_cast<Uint32>(-1)) {
                throw PlatformError(std::string("no event for standard input: ") + SDL_GetError());
            }
            input_.emplace(*options.input_fd);
            reader_.emplace(*options.input_fd, [this] { waker_.wake(input_event_); });
        }
    }

    ~SdlPlatform() override {
        if (display_.lost()) {
            static_cast<void>(window_.release());
            video_.keep_video();
            return;
        }
        SDL_StopTextInput();
    }

    void present(const Frame& frame) override {
        screen_.show(frame);
        trace_.presented();
        needs_repaint_ = false;
    }

    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        for (;;) {
            if (const auto lost = display_.lost()) throw DisplayLost(*lost);
            if (signals_.requested()) quit_ = true;
            if (quit_) return InputEvent{InputEvent::Kind::quit, {}};
            if (!pending_.empty()) {
                const KeyPress key = pending_.front();
                pending_.pop_front();
                return InputEvent{InputEvent::Kind::key, key};
            }
            SDL_Event event;
            if (SDL_PollEvent(&event) == 1) {
                handle(event);
                continue;
            }
            // Every waiting event is handled; paint once for all the window's changes.
            if (needs_repaint_) {
                needs_repaint_ = false;
                screen_.repaint();
                continue;
            }
            // A key is awaited: redirected input is read, on the reader's thread.
            if (!deadline && input_) {
                if (input_->ended()) return InputEvent{InputEvent::Kind::input_ended, {}};
                reader_->request();
            }
            // The speaker closes its device after a quiet spell, so that nothing wakes.
            const std::optional<Nanos> close_at = speaker_.next_deadline();
            if (close_at && *close_at <= now()) {
                speaker_.at_deadline();
                continue;
            }
            const std::optional<Nanos> until =
                close_at && (!deadline || *close_at < *deadline) ? close_at : deadline;
            if (!until) {
                if (SDL_WaitEvent(&event) != 1) {
                    if (const auto lost = display_.lost()) throw DisplayLost(*lost);
                    throw PlatformError(
                        tr_fill("waiting for events: {cause}", {{"cause", SDL_GetError()}}));
                }
                handle(event);
                continue;
            }
            if (deadline && *deadline <= now()) return std::nullopt;
            const Nanos left = *until - now();
            if (left <= Nanos::zero()) continue;
            // Whole milliseconds, rounded up, so the wait never ends before the deadline.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            if (SDL_WaitEventTimeout(&event,
                                     static_cast<int>(std::min<std::int64_t>(ms, INT_MAX))) == 1) {
                handle(event);
            }
        }
    }

    Nanos now() const override { return clock_.now(); }

    void speaker_play(const ToneSegment& tone) override { speaker_.play(tone); }
    void speaker_stop(Nanos at) override { speaker_.stop(at); }
    void finish() override { speaker_.finish_capture(); }

private:
    void handle(const SDL_Event& event) {
        if (input_ && event.type == input_event_) {
            if (auto bytes = reader_->take()) input_->take(*bytes, pending_);
            return;
        }
        switch (event.type) {
            case SDL_QUIT:
                // Also how the signal watcher wakes the wait; a signal is told by signals_.
                if (!lock_) quit_ = true;
                return;
            case SDL_WINDOWEVENT:
                handle_window(event.window);
                return;
            case SDL_RENDER_DEVICE_RESET:  // an accelerated window surface lost its picture
            case SDL_RENDER_TARGETS_RESET:
                needs_repaint_ = true;
                return;
            case SDL_SYSWMEVENT:
                display_.see(event);
                return;
            case SDL_KEYDOWN:
                // Under the lock the window stays as the settings made it, full screen or not.
                if (event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0 && !lock_) {
                    toggle_fullscreen();
                }
                break;
            default:
                break;
        }
        if (input_) return;  // the keys come from redirected input instead
        std::vector<KeyPress> keys;
        keys_.map(event, keys);
        if (!keys.empty()) trace_.key_event(event.common.timestamp);
        pending_.insert(pending_.end(), keys.begin(), keys.end());
    }

    void handle_window(const SDL_WindowEvent& event) {
        switch (event.event) {
            case SDL_WINDOWEVENT_CLOSE:
                if (!lock_) quit_ = true;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // Under the lock the drill stays in sight: its clock runs on while it is hidden.
                if (lock_) SDL_RestoreWindow(window_.get());
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                needs_repaint_ = true;
                break;
            default:
                break;
        }
    }

    void toggle_fullscreen() {
        const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
        if (SDL_SetWindowFullscreen(window_.get(),
                                    fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
            needs_repaint_ = true;
        }
    }

    // Declared in the order they are made; destroyed the other way round, so a failure while
    // making one gives back everything made before it.
    bool lock_;
    ElapsedClock clock_;
    EventWaker waker_;
    TerminationSignals signals_;               // before SDL starts any thread
    DisplayWatch display_;                     // before SDL takes Xlib's error handler
    SdlVideo video_;                           // before the capture file: no display, no file
    std::optional<std::string> capture_path_;  // made before the window, which would flash
    SdlTrace trace_;
    WindowPtr window_;
    SdlScreen screen_;
    SdlSpeaker speaker_;

    std::optional<RedirectedInput> input_;
    Uint32 input_event_ = 0;
    std::optional<InputReader> reader_;  // before SDL's queue goes, after the watcher blocks

    SdlKeyMapper keys_;
    std::deque<KeyPress> pending_;  // keys of events already taken from SDL's queue
    bool needs_repaint_ = false;
    bool quit_ = false;
};

}  // namespace

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options) {
    return std::make_unique<SdlPlatform>(options);
}

}  // namespace zumplek
