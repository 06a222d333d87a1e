#include "console/console.hpp"

#include "console/console_errors.hpp"

namespace zumplek {

Console::Console(Platform& platform, ConsoleStreams streams)
    : platform_(platform), streams_(streams), tones_(platform) {}

Console::~Console() = default;

TypedLine Console::input_typed_line(const Text& prompt) {
    return read_typed_line(screen_, *this, *this, prompt, break_keys_);
}

void Console::play_tone(int frequency, double duration) {
    const std::optional<std::uint32_t> length = tones_.tone_length(duration);
    if (!length) return;
    // Queued, and told to the speaker, before the wait: the waiting rule only holds the program.
    const bool queued = tones_.queue_tone(*length, frequency);
    while (const std::optional<Nanos> until = tones_.wait_for_room(platform_.now())) {
        wait_until(*until);
    }
    if (!queued) illegal_function_call();  // a bad frequency is found only after the wait
}

void Console::ring() {
    while (const std::optional<Nanos> until = tones_.wait_for_quiet(platform_.now())) {
        wait_until(*until);
    }
    tones_.queue_bell();
}

void Console::present_if_changed() {
    if (!screen_.changed) return;
    platform_.present(render_frame(screen_));
    screen_.changed = false;
}

bool Console::await_event(std::optional<Nanos> deadline) {
    if (quit_requested_) throw QuitRequested{};
    present_if_changed();
    const std::optional<InputEvent> event = platform_.wait_event(deadline);
    if (!event) return false;
    switch (event->kind) {
        case InputEvent::Kind::key:
            keyboard_.push(event->key);
            break;
        case InputEvent::Kind::quit:
            quit_requested_ = true;
            throw QuitRequested{};
        case InputEvent::Kind::input_ended:
            input_ended_ = true;
            break;
    }
    return true;
}

bool Console::key_waiting() {
    const Nanos now = platform_.now();
    while (await_event(now)) {
    }
    return !keyboard_.empty();
}

void Console::empty_keyboard_buffer() {
    key_waiting();
    keyboard_.clear();
}

KeyPress Console::wait_key() {
    while (!key_waiting()) {
        if (input_ended_) throw FatalError(INPUT_PAST_END_OF_FILE);
        await_event(std::nullopt);
    }
    return *keyboard_.pop();
}

void Console::wait_until(Nanos deadline) {
    if (quit_requested_) throw QuitRequested{};
    present_if_changed();
    while (platform_.now() < deadline) await_event(deadline);
}

}  // namespace zumplek
