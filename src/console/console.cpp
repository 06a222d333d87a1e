#include "console/console.hpp"

#include "console/console_errors.hpp"
#include "console/redirected_input.hpp"

namespace zumplek {

namespace {

// The line editor's keys from the keyboard buffer.
class KeyboardSource final : public KeySource {
public:
    explicit KeyboardSource(Console& console) : console_(console) {}
    bool key_waiting() override { return console_.key_waiting(); }
    KeyPress next_key() override { return console_.wait_key(); }
    void discard_waiting() override { console_.empty_keyboard_buffer(); }

private:
    Console& console_;
};

// The line editor's keys from redirected standard input. The line is echoed on the screen as
// typing is, so the screen is presented before the input is waited for.
class PresentingSource final : public KeySource {
public:
    PresentingSource(Console& console, KeySource& input) : console_(console), input_(input) {}
    bool key_waiting() override { return input_.key_waiting(); }
    KeyPress next_key() override {
        if (!input_.key_waiting()) console_.present_if_changed();
        return input_.next_key();
    }
    void discard_waiting() override { input_.discard_waiting(); }

private:
    Console& console_;
    KeySource& input_;
};

}  // namespace

Console::Console(Platform& platform, ConsoleStreams streams)
    : platform_(platform),
      streams_(streams),
      tones_(static_cast<ToneHost&>(*this)),
      keyboard_source_(std::make_unique<KeyboardSource>(*this)) {
    if (streams_.input_redirected) {
        // While the input is silent, the window being closed or a signal still ends the wait.
        redirected_source_ =
            std::make_unique<RedirectedInput>(streams_.input_fd, [this] { key_waiting(); });
    }
}

Console::~Console() = default;

TypedLine Console::input_typed_line(const Text& prompt) {
    if (redirected_source_) {
        PresentingSource keys(*this, *redirected_source_);
        return read_typed_line(screen_, keys, *this, prompt, break_keys_);
    }
    return read_typed_line(screen_, *keyboard_source_, *this, prompt, break_keys_);
}

void Console::present_if_changed() {
    if (!screen_.changed) return;
    platform_.present(render_frame(screen_));
    screen_.changed = false;
}

void Console::take(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::quit) {
        quit_requested_ = true;
    } else {
        keyboard_.push(event.key);
    }
}

bool Console::key_waiting() {
    if (quit_requested_) throw QuitRequested{};
    present_if_changed();
    const Nanos now = platform_.now();
    while (const auto event = platform_.wait_event(now)) {
        take(*event);
        if (quit_requested_) throw QuitRequested{};
    }
    return !keyboard_.empty();
}

void Console::empty_keyboard_buffer() {
    key_waiting();
    keyboard_.clear();
}

KeyPress Console::wait_key() {
    while (!key_waiting()) {
        if (const auto event = platform_.wait_event(std::nullopt)) take(*event);
    }
    return *keyboard_.pop();
}

void Console::wait_until(Nanos deadline) {
    if (quit_requested_) throw QuitRequested{};
    present_if_changed();
    while (platform_.now() < deadline) {
        const auto event = platform_.wait_event(deadline);
        if (!event) continue;
        take(*event);
        if (quit_requested_) throw QuitRequested{};
    }
}

}  // namespace zumplek
