#include "console/console.hpp"

#include <chrono>
#include <cstdio>
#include <string>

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

// The program's ends: the stop report, the break, the fatal-error report, and the closing
// steps they share. Their texts go out as the console's own output, character by character at
// the cursor: on the screen, or to standard output when that was redirected.

namespace {

using namespace std::chrono_literals;

// The fixed code positions of the reports, one per place the program can end from.
constexpr const char* STOP_POSITION = "1F4A:03C6";
constexpr const char* ILLEGAL_FUNCTION_CALL_POSITION = "1F4A:1D72";
constexpr const char* INPUT_PAST_END_POSITION = "1F4A:2B18";

constexpr const char* MODULE_NAME_FIELD = "ZUMPLEK ";  // 8 characters, the name and a blank
constexpr const char* HIT_ANY_KEY = "Hit any key to return to system";
constexpr const char* BREAK_TEXT = "*Break*";
constexpr Nanos PAUSE_BEFORE_KEY_WAIT = 200ms;

// The console's colour for these texts: the foreground in force, or light grey when that is
// colour 0, which would show as the background and hide the message.
constexpr int MESSAGE_COLOUR_FOR_BLACK = 7;

constexpr int EXIT_ENDED = 0;
constexpr int EXIT_FATAL = 1;

// "<what> in module ZUMPLEK  at address XXXX:XXXX"
std::string report_line(const std::string& what, const char* position) {
    return what + " in " + "module " + MODULE_NAME_FIELD + " at address " + position;
}

// A console operation raises only these two fatal errors (console_errors.hpp).
const char* fatal_position(const std::string& message) {
    return message == INPUT_PAST_END_OF_FILE ? INPUT_PAST_END_POSITION
                                             : ILLEGAL_FUNCTION_CALL_POSITION;
}

// The console output that the reports are written through.
class EndOutput {
public:
    EndOutput(ScreenState& screen, const ConsoleStreams& streams)
        : screen_(screen), streams_(streams) {}

    // Writes the characters at the cursor; on the screen they wrap after column 40 as a line
    // end would take them.
    void write(const std::string& ascii) {
        if (streams_.output_redirected) {
            std::FILE* out = streams_.output;
            std::fputs(ascii.c_str(), out);
            std::fflush(out);
            return;
        }
        ScreenState& screen = screen_;
        for (const char c : ascii) {
            if (screen.cursor_column > TEXT_COLUMNS) screen_line_end();
            const int foreground = screen.foreground;
            screen.foreground = foreground == 0 ? MESSAGE_COLOUR_FOR_BLACK : foreground;
            put_char(screen, static_cast<std::uint8_t>(c));
            screen.foreground = foreground;
        }
    }

    // Carriage return and line feed: column 1 of the next row; from row 25 the whole screen
    // moves up a row, so every report line stays readable.
    void line_end() {
        if (streams_.output_redirected) {
            std::FILE* out = streams_.output;
            std::fputc('\n', out);
            std::fflush(out);
            return;
        }
        screen_line_end();
    }

private:
    void screen_line_end() {
        ScreenState& screen = screen_;
        screen.cursor_column = 1;
        if (screen.cursor_row < TEXT_ROWS) {
            ++screen.cursor_row;
        } else {
            scroll_screen_up(screen);
        }
    }

    ScreenState& screen_;
    const ConsoleStreams& streams_;
};

}  // namespace

// The closing steps of every end after a successful start: the tone player is stopped, then,
// when neither standard input nor output is redirected, the wait for a key. A quit request
// during the waits ends them at once.
int Console::closing_steps(int exit_code) {
    tones_.stop();
    if (streams_.input_redirected || streams_.output_redirected) return exit_code;
    EndOutput output(screen_, streams_);
    try {
        output.line_end();
        output.write(HIT_ANY_KEY);
        wait_until(platform_.now() + PAUSE_BEFORE_KEY_WAIT);
        empty_keyboard_buffer();
        wait_key();
        output.line_end();
    } catch (const QuitRequested&) {
        // The window was closed or a signal came: end now, without the key.
    }
    return exit_code;
}

void Console::end_program() {
    EndOutput output(screen_, streams_);
    output.line_end();
    output.line_end();
    output.write(report_line("STOP", STOP_POSITION));
    output.line_end();
    throw ProgramEnded{closing_steps(EXIT_ENDED)};
}

int Console::end_after_break() {
    try {
        empty_keyboard_buffer();
    } catch (const QuitRequested&) {
        return end_after_quit();
    }
    EndOutput(screen_, streams_).write(BREAK_TEXT);
    return closing_steps(EXIT_ENDED);
}

int Console::end_after_fatal_error(const std::string& message) {
    EndOutput output(screen_, streams_);
    output.line_end();
    output.write(report_line(message, fatal_position(message)));
    output.line_end();
    return closing_steps(EXIT_FATAL);
}

int Console::end_after_quit() {
    tones_.stop();
    return EXIT_ENDED;
}

}  // namespace zumplek
