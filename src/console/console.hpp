// The console: the operations the quiz calls, over one screen model, one keyboard buffer, one
// tone player and one clock, reaching the machine only through the platform.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "console/keyboard_buffer.hpp"
#include "console/line_input.hpp"
#include "console/program_clock.hpp"
#include "console/screen.hpp"
#include "console/tone_player.hpp"
#include "platform/platform.hpp"
#include "text/text.hpp"

namespace zumplek {

// Whether standard input and output are the console (keyboard and screen) or were redirected
// to a file or a pipe; taken at start.
struct ConsoleStreams {
    bool input_redirected = false;
    bool output_redirected = false;
    int input_fd = 0;            // read from when input is redirected
    std::FILE* output = stdout;  // written to when output is redirected
};

class Console final : private ToneHost, private Bell {
public:
    Console(Platform& platform, ConsoleStreams streams);
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The screen.
    void set_screen_mode(int mode) { zumplek::set_screen_mode(screen_, mode); }
    void clear_screen() { zumplek::clear_screen(screen_); }
    void set_color(int foreground) { zumplek::set_color(screen_, foreground); }
    void set_color(int foreground, int background) {
        zumplek::set_color(screen_, foreground, background);
    }
    void locate(int row, int column) { zumplek::locate(screen_, row, column); }
    void print_text(const Text& text, EndLine end) { zumplek::print_text(screen_, text, end); }
    void print_number(double value, EndLine end) { zumplek::print_number(screen_, value, end); }
    Text char_text(int code) const { return zumplek::char_text(code); }
    void draw_rectangle(int x1, int y1, int x2, int y2, int colour, Fill fill) {
        zumplek::draw_rectangle(screen_, x1, y1, x2, y2, colour, fill);
    }

    // Line input: "? " after `prompt`, the edited line, the delivered text.
    Text input_line(const Text& prompt) { return input_typed_line(prompt).text; }
    // The same, with the line also as it was typed (UTF-8), for the teacher's record.
    TypedLine input_typed_line(const Text& prompt);
    // Whether Ctrl+C and Ctrl+Break end the program at a prompt (the default) or are ignored
    // (the classroom lock).
    void set_break_keys(BreakKeys keys) { break_keys_ = keys; }
    std::strong_ordering compare_text(const Text& a, const Text& b) const {
        return zumplek::compare_text(a, b);
    }

    // Tones and the clock.
    void play_tone(int frequency, double duration) { tones_.play_tone(frequency, duration); }
    void set_clock(const Text& text) { clock_.set(text, platform_.now()); }
    Text clock_text() const { return clock_.text(platform_.now()); }

    // The program's end through the stop report; does not return (throws ProgramEnded).
    [[noreturn]] void end_program();
    // The other ends, used by the program's entry; each returns the exit code.
    int end_after_break();
    int end_after_fatal_error(const std::string& message);
    int end_after_quit();

    // For the console's own parts and for tests.
    ScreenState& screen() { return screen_; }
    KeyboardBuffer& keyboard() { return keyboard_; }
    TonePlayer& tones() { return tones_; }
    const ConsoleStreams& streams() const { return streams_; }
    Platform& platform() { return platform_; }
    // Presents a frame if the screen changed since the last one.
    void present_if_changed();
    // Collects the events the platform already has into the keyboard buffer, then tells
    // whether a key waits. Throws QuitRequested once a quit has come.
    bool key_waiting();
    // Waits for a key and takes it from the keyboard buffer.
    KeyPress wait_key();
    // Empties the keyboard buffer, with what the platform already holds (typed before, too).
    void empty_keyboard_buffer();
    // Sleeps until `deadline`; keys that come meanwhile go to the keyboard buffer.
    void wait_until(Nanos deadline) override;
    // Whether a quit (window closed, signal, script ended) has come.
    bool quit_requested() const { return quit_requested_; }

private:
    // ToneHost
    Nanos now() const override { return platform_.now(); }
    void speaker_play(const ToneSegment& tone) override { platform_.speaker_play(tone); }
    void speaker_stop(Nanos at) override { platform_.speaker_stop(at); }
    // Bell
    void ring() override { tones_.bell(); }

    void take(const InputEvent& event);

    Platform& platform_;
    ConsoleStreams streams_;
    ScreenState screen_;
    KeyboardBuffer keyboard_;
    TonePlayer tones_;
    ProgramClock clock_;
    bool quit_requested_ = false;
    BreakKeys break_keys_ = BreakKeys::end_input;
    std::unique_ptr<KeySource> keyboard_source_;
    std::unique_ptr<KeySource> redirected_source_;
};

}  // namespace zumplek
