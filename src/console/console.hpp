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
#include "text/compare.hpp"
#include "text/text.hpp"

namespace zumplek {

// Whether standard input and output are the console (keyboard and screen) or were redirected
// to a file or a pipe; taken at start. Redirected input is read by the platform, which then
// gives its keys in place of the keyboard's.
struct ConsoleStreams {
    bool input_redirected = false;
    bool output_redirected = false;
    std::FILE* output = stdout;  // written to when output is redirected
};

class Console final : private KeySource, private Bell {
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

    // Line input: "? " after `prompt`, the edited line, the delivered text. Throws
    // FatalError(INPUT_PAST_END_OF_FILE) when redirected input ends before a line is complete.
    Text input_line(const Text& prompt) { return input_typed_line(prompt).text; }
    // The same, with the line also as it was typed (UTF-8), for the teacher's record.
    TypedLine input_typed_line(const Text& prompt);
    // Whether Ctrl+C and Ctrl+Break end the program at a prompt (the default) or are ignored
    // (the classroom lock).
    void set_break_keys(BreakKeys keys) { break_keys_ = keys; }
    std::strong_ordering compare_text(const Text& a, const Text& b) const {
        return zumplek::compare_text(a, b);
    }

    // Tones and the clock. play_tone queues a tone of `frequency` Hz (0: a silent pause)
    // lasting `duration` tone units, waiting first while two tones wait or the sounding one
    // has two or more timer periods left; FatalError(ILLEGAL_FUNCTION_CALL) for bad arguments.
    void play_tone(int frequency, double duration);
    void set_clock(const Text& text) { clock_.set(text, platform_.now()); }
    Text clock_text() const { return clock_.text(platform_.now()); }
    // The program clock's reading, for measuring how long something took; it waits for nothing.
    Nanos program_time() const { return platform_.now(); }
    // Silences the speaker at once (a backend failure ends the program).
    void stop_tones() { tones_.stop(); }

    // The program's end through the stop report; does not return (throws ProgramEnded).
    [[noreturn]] void end_program();
    // The other ends, used by the program's entry; each returns the exit code.
    int end_after_break();
    int end_after_fatal_error(const std::string& message);
    int end_after_quit();

    // Whether a quit (window closed, signal, script ended) has come.
    bool quit_requested() const { return quit_requested_; }
    // The screen model as drawn so far, cursor and colours too, read-only (for tests).
    const ScreenState& screen() const { return screen_; }

private:
    // The line editor's keys (KeySource) and bell (Bell).
    bool key_waiting() override;
    KeyPress next_key() override { return wait_key(); }
    void discard_waiting() override { empty_keyboard_buffer(); }
    void ring() override;

    // The console's one wait: presents the screen if it changed, then takes the platform's
    // next event (none once `deadline` has come) into the keyboard buffer; tells whether one
    // came. Throws QuitRequested once a quit has come.
    bool await_event(std::optional<Nanos> deadline);
    // Sleeps until `deadline`; keys that come meanwhile go to the keyboard buffer.
    void wait_until(Nanos deadline);
    // Waits for a key and takes it from the keyboard buffer.
    KeyPress wait_key();
    // Empties the keyboard buffer, with what the platform already holds (typed before, too).
    void empty_keyboard_buffer();
    // Presents a frame if the screen changed since the last one.
    void present_if_changed();
    // The closing steps shared by the ends ; returns `exit_code`.
    int closing_steps(int exit_code);

    Platform& platform_;
    ConsoleStreams streams_;
    ScreenState screen_;
    KeyboardBuffer keyboard_;
    TonePlayer tones_;
    ProgramClock clock_;
    bool quit_requested_ = false;
    bool input_ended_ = false;  // redirected input has ended and its keys are all given
    BreakKeys break_keys_ = BreakKeys::end_input;
};

}  // namespace zumplek
