/*
 * Runs the drill in a browser page, with keys coming in and frames and tones going out. Keydown
 * events and the page's own text and key calls are mapped to key presses in one queue, and
 * wait_event() takes them from its front. While the queue is empty the core is suspended in
 * page_wait(), which lets those handlers run; a handler that queues something also wakes it. The
 * browser callback and the page hold the object's address from its construction to its
 * destruction.
 */
#include "platform/web/web_platform.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/web/page_contract.hpp"
#include "platform/web/web_keys.hpp"
#include "platform/web/web_screen.hpp"
#include "platform/web/web_speaker.hpp"

namespace zumplek {

namespace {

class WebPlatform final : public Platform {
public:
    explicit WebPlatform(const WebOptions& options)
        : lock_(options.lock), speaker_(options.volume) {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &on_key_down);
        page_attach(this);
        page_lock(options.lock);
    }
    ~WebPlatform() override {
        page_lock(false);
        page_attach(nullptr);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    }
    // A copy's destructor would detach the page and remove the key callback while the first object
    // still needs them.
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void present(const Frame& frame) override { screen_.show(frame); }

    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        for (;;) {
            // Checked before the deadline, so a key already queued is given even when the deadline
            // has passed.
            if (!pending_.empty()) {
                const KeyPress key = pending_.front();
                pending_.pop_front();
                return InputEvent{InputEvent::Kind::key, key};
            }
            if (!deadline) {
                page_wait(-1.0);
                continue;
            }
            const Nanos left = *deadline - now();
            // Also keeps a negative time from page_wait(), which would then set no timer. With
            // 2,500,000 ns left the wait is 2.5 ms, and the loop checks again after it.
            if (left <= Nanos::zero()) return std::nullopt;
            page_wait(std::chrono::duration<double, std::milli>(left).count());
        }
    }

    // Milliseconds become whole nanoseconds: 1.5 gives 1,500,000.
    Nanos now() const override { return Nanos(std::llround(page_now() * 1e6)); }

    void speaker_play(const ToneSegment& tone) override { speaker_.play(tone); }
    void speaker_stop(Nanos at) override { speaker_.stop(at); }

    void text_input(std::string_view text) {
        const std::size_t before = pending_.size();
        std::vector<KeyPress> keys;
        map_web_text(text, keys);
        pending_.insert(pending_.end(), keys.begin(), keys.end());
        if (pending_.size() != before) page_wake();
    }

    void key_input(std::string_view key) {
        const auto press = map_web_key(WebKeyEvent{key, Modifiers{}, false});
        if (!press) return;
        pending_.push_back(*press);
        page_wake();
    }

private:
    static EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* event, void* data) {
        auto& self = *static_cast<WebPlatform*>(data);
        const std::string_view key = event->key;
        if (key == "F11") {
            // A held F11 sends repeats; acting on them would switch full screen back and forth.
            if (!event->repeat) page_full_screen();
            return EM_TRUE;
        }
        // The event does not say which Alt is held; AltGr comes as the AltGraph modifier.
        const WebKeyEvent web{
            key, Modifiers{event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0},
            page_alt_graph()};
        const auto press = map_web_key(web);
        if (!press) return EM_FALSE;  // Shift alone, a dead key: the browser may have it
        self.pending_.push_back(*press);
        page_wake();
        // Without the lock, Ctrl+L stays the browser's (its address bar): the drill's bell for
        // it is all the drill keeps of it.
        const bool address_bar =
            (key == "l" || key == "L") && event->ctrlKey != 0 && event->altKey == 0;
        // EM_TRUE stops the browser's own action for the key. Ctrl+L without the lock returns
        // EM_FALSE although its key press is already queued.
        return address_bar && !self.lock_ ? EM_FALSE : EM_TRUE;
    }

    bool lock_;
    WebScreen screen_;
    WebSpeaker speaker_;
    std::deque<KeyPress> pending_;  // keys taken from the page, not yet given to the console
};

}  // namespace

std::unique_ptr<Platform> make_web_platform(const WebOptions& options) {
    return std::make_unique<WebPlatform>(options);
}

}  // namespace zumplek

// `platform` is the WebPlatform pointer that page_attach() passed on as `void*`, so the cast must
// name that same class and not its base.
void zumplek_web_text(void* platform, const char* text) {
    static_cast<zumplek::WebPlatform*>(platform)->text_input(text);
}

void zumplek_web_key(void* platform, const char* key) {
    static_cast<zumplek::WebPlatform*>(platform)->key_input(key);
}
