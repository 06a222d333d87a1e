// A quiz on the headless backend, for tests: a script of typed lines and waits, a real
// Console on the virtual clock, and the tones the speaker was given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "element_symbols.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/headless/script.hpp"
#include "quiz/pass_record.hpp"
#include "screen_text.hpp"

namespace zumplek::testing {

// Builds a script line by line: each typed line is its characters and Enter, all at once.
class ScriptBuilder {
public:
    // `utf8` as a pupil types it (code page 437 characters only).
    ScriptBuilder& line(std::string_view utf8) {
        Text text;
        EXPECT_TRUE(text_from_utf8(utf8, text)) << utf8;
        ScriptKeys keys;
        for (std::size_t i = 0; i < text.size(); ++i) keys.keys.push_back(KeyPress::typed(text[i]));
        keys.keys.push_back(KeyPress::pressed(Key::enter));
        add(std::move(keys));
        return *this;
    }
    ScriptBuilder& lines(const std::vector<std::string>& utf8_lines) {
        for (const std::string& l : utf8_lines) line(l);
        return *this;
    }
    ScriptBuilder& wait(double seconds) {
        add(ScriptWait{std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds))});
        return *this;
    }
    Script build() const { return script_; }

private:
    template <typename Step>
    void add(Step step) {
        ScriptLine& added = script_.lines.emplace_back();
        added.line_number = static_cast<int>(script_.lines.size());
        added.step.emplace<Step>(std::move(step));
    }
    Script script_{"test script", {}};
};

// Passes everything on to the headless platform and keeps the tones the speaker was given.
class RecordingPlatform final : public Platform {
public:
    explicit RecordingPlatform(std::unique_ptr<Platform> inner) : inner_(std::move(inner)) {}
    void present(const Frame& frame) override { inner_->present(frame); }
    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        return inner_->wait_event(deadline);
    }
    Nanos now() const override { return inner_->now(); }
    void speaker_play(const ToneSegment& tone) override {
        tones.push_back(tone);
        inner_->speaker_play(tone);
    }
    void speaker_stop(Nanos at) override { inner_->speaker_stop(at); }

    std::vector<ToneSegment> tones;

private:
    std::unique_ptr<Platform> inner_;
};

// Keeps every pass it is given in `passes`. Its store refuses the next `failing_attempts`
// attempts (a record() or a retry with passes held back), which hold the passes back unsaved.
class KeptPasses final : public PassRecorder {
public:
    bool record(const PassRecord& pass) override {
        passes.push_back(pass);
        ++unsaved;
        return attempt();
    }
    std::size_t retry_unsaved() override {
        if (unsaved > 0) {
            ++retries;
            attempt();
        }
        return unsaved;
    }
    std::size_t unsaved_count() const override { return unsaved; }
    void void_last() override { ++voids; }
    void progress(const PassProgress& note) override { progress_notes.push_back(note); }

    std::vector<PassRecord> passes;
    std::vector<PassProgress> progress_notes;
    int failing_attempts = 0;
    std::size_t unsaved = 0;  // held back
    int retries = 0;          // retries with passes held back
    int voids = 0;            // void_last() calls

private:
    bool attempt() {
        if (failing_attempts > 0) {
            --failing_attempts;
            return false;
        }
        unsaved = 0;
        return true;
    }
};

// The timer divisor that gives `hz`, as the tone player sets it.
inline std::uint16_t divisor_for(int hz) {
    return static_cast<std::uint16_t>(TIMER_HZ / hz);
}
inline constexpr std::uint32_t PERIODS_PER_TONE_UNIT = 33;

class QuizFixture : public ::testing::Test {
protected:
    // A console whose keys and time come from `script`; the screen is selected, as after the
    // title screen's first calls.
    void start(const ScriptBuilder& script) {
        auto headless = make_headless_platform(HeadlessOptions{script.build(), std::nullopt});
        platform_ = std::make_unique<RecordingPlatform>(std::move(headless));
        console_ = std::make_unique<Console>(*platform_, ConsoleStreams{});
        recorder = KeptPasses{};
    }

    Console& console() { return *console_; }
    const ScreenState& screen() { return console_->screen(); }
    const std::vector<ToneSegment>& tones() { return platform_->tones; }

    // The row as the pupil reads it, as UTF-8, trailing blanks removed.
    std::string row(int r) { return row_utf8(screen(), r); }
    // `length` cells from (r, column), as UTF-8.
    std::string cells(int r, int column, int length) {
        std::string bytes;
        for (int c = column; c < column + length; ++c)
            bytes += static_cast<char>(cell_code(screen(), r, c));
        return Text::from_bytes(bytes).to_utf8();
    }
    int colour(int r, int column) { return cell_colour(screen(), r, column); }
    int pixel(int x, int y) {
        return screen().pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
    }

    KeptPasses recorder;  // the passes handed on since start()

private:
    std::unique_ptr<RecordingPlatform> platform_;
    std::unique_ptr<Console> console_;
};

}  // namespace zumplek::testing
