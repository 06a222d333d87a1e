// SIGTERM and SIGHUP at every screen, the time-up screen and "Hit any key" included, which a
// run of the built binary on a real clock cannot be held at: the real signal is sent to this
// process while the program, on the headless backend, waits for a key on that screen. The
// program ends at once with exit code 0, and the speaker falls silent at that moment.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "platform/headless/headless_platform.hpp"
#include "quiz/quiz_driver.hpp"
#include "support/plain_words.hpp"
#include "support/quiz_fixture.hpp"
#include "support/screen_text.hpp"
#include "support/speaker_log.hpp"

namespace zumplek::testing {
namespace {

const PlainWords WORDS{"Zorbimax"_t, "Quelvartok"_t};

// Passes everything to the headless platform. At the first wait for a key (no deadline) on
// which `on_screen` holds, it sends `signal` to the process and waits for the backend's
// watcher to take it, so the wait's answer is the quit that the signal brings.
class SignalAtScreen final : public Platform {
public:
    SignalAtScreen(Platform& inner, int signal) : inner_(inner), signal_(signal) {}
    void watch(const Console& console, std::function<bool(const ScreenState&)> on_screen) {
        console_ = &console;
        on_screen_ = std::move(on_screen);
    }

    void present(const Frame& frame) override { inner_.present(frame); }
    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        if (!deadline && !sent_ && on_screen_(console_->screen())) {
            sent_ = true;
            busy_at_signal = speaker.busy_at(inner_.now());
            signal_time = inner_.now();
            ::kill(::getpid(), signal_);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < give_up) {
                // A deadline of now only collects what is waiting: the script does not move.
                if (auto event = inner_.wait_event(inner_.now())) {
                    if (event->kind == InputEvent::Kind::quit) return event;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ADD_FAILURE() << "the signal never reached the backend";
        }
        return inner_.wait_event(deadline);
    }
    Nanos now() const override { return inner_.now(); }
    void speaker_play(const ToneSegment& tone) override {
        if (sent_) ++tones_after_signal;
        speaker.play(tone);
        inner_.speaker_play(tone);
    }
    void speaker_stop(Nanos at) override {
        if (sent_) stops_after_signal.push_back(at);
        speaker.stop(at);
        inner_.speaker_stop(at);
    }

    bool sent() const { return sent_; }
    bool busy_at_signal = false;
    Nanos signal_time{-1};
    int tones_after_signal = 0;
    std::vector<Nanos> stops_after_signal;
    SpeakerLog speaker;  // everything the speaker was told

private:
    Platform& inner_;
    int signal_;
    const Console* console_ = nullptr;
    std::function<bool(const ScreenState&)> on_screen_;
    bool sent_ = false;
};

struct SignalCase {
    std::string name;
    int signal;
    std::function<void(ScriptBuilder&)> reach;      // typed lines up to the screen
    std::function<bool(const ScreenState&)> shown;  // the screen is on show
    bool tone_sounds;                               // a tone still sounds at the signal
};

ScriptBuilder& whole_pass(ScriptBuilder& s) {
    s.line("Kovács Anna").line("k");
    for (const std::string& symbol : ALL_SYMBOLS) s.wait(1).line(symbol).line("");
    return s;
}

bool row_is(const ScreenState& screen, int row, const std::string& text) {
    return row_utf8(screen, row) == text;
}

bool any_row_has(const ScreenState& screen, const std::string& text) {
    for (int row = 1; row <= TEXT_ROWS; ++row)
        if (row_utf8(screen, row).find(text) != std::string::npos) return true;
    return false;
}

const std::vector<SignalCase> CASES = [] {
    std::vector<SignalCase> cases;
    for (const int signal : {SIGTERM, SIGHUP}) {
        const std::string s = signal == SIGTERM ? "Sigterm" : "Sighup";
        auto add = [&](const char* screen, std::function<void(ScriptBuilder&)> reach,
                       std::function<bool(const ScreenState&)> shown, bool tone) {
            cases.push_back({s + "At" + screen, signal, reach, shown, tone});
        };
        add(
            "Title", [](ScriptBuilder&) {},
            [](const ScreenState& screen) { return cell_code(screen, 6, 9) == 201; }, false);
        add(
            "Instruction", [](ScriptBuilder& b) { b.line("Kovács Anna"); },
            [](const ScreenState& screen) {
                return any_row_has(screen, "Üdvözöllek,Kovács Anna!");
            },
            false);
        add(
            "Question", [](ScriptBuilder& b) { b.line("Kovács Anna").line("k"); },
            [](const ScreenState& screen) {
                return any_row_has(screen, "H i d r o g é n") && !any_row_has(screen, "ENTER-rel");
            },
            false);
        // A wrong answer: its tone still sounds at the continue prompt.
        add(
            "ContinuePrompt", [](ScriptBuilder& b) { b.line("Kovács Anna").line("k").line("x"); },
            [](const ScreenState& screen) {
                return row_utf8(screen, 23).find("ENTER-rel folytatom") != std::string::npos;
            },
            true);
        add(
            "TimeUp",
            [](ScriptBuilder& b) { b.line("Kovács Anna").line("k").wait(400).line("H").line(""); },
            [](const ScreenState& screen) {
                return row_is(screen, 10, "    L E J Å R T   A Z   I D Ö D !");
            },
            false);
        // The second and third rising tones still sound at the final prompt.
        add(
            "Results", [](ScriptBuilder& b) { whole_pass(b); },
            [](const ScreenState& screen) {
                return row_is(screen, 6, "  V É G E   A   F E L E L E T N E K");
            },
            true);
        add(
            "HitAnyKey", [](ScriptBuilder& b) { whole_pass(b).line("Quelvartok"); },
            [](const ScreenState& screen) {
                return any_row_has(screen, "Hit any key to return to system");
            },
            false);
    }
    return cases;
}();

class SignalAtEveryScreen : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtEveryScreen, EndsAtOnceWithExitCodeZeroAndTheSpeakerOff) {
    const SignalCase& c = GetParam();
    ScriptBuilder script;
    c.reach(script);
    script.line("never typed");  // what would follow; the signal ends the program first

    const std::unique_ptr<Platform> headless =
        make_headless_platform(HeadlessOptions{script.build(), std::nullopt});
    SignalAtScreen platform(*headless, c.signal);
    Console console(platform, ConsoleStreams{});
    platform.watch(console, c.shown);
    NoPassRecorder no_record;
    int exit_code = -1;
    // The ends as the program's entry takes them.
    try {
        run_quiz(console, WORDS, no_record);
    } catch (const ProgramEnded& ended) {
        exit_code = ended.exit_code;
    } catch (const QuitRequested&) {
        exit_code = console.end_after_quit();
    }
    ASSERT_TRUE(platform.sent()) << "the screen was never on show at a key wait";
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(platform.busy_at_signal, c.tone_sounds);
    // A tone that sounds is cut at the moment of the signal (at "Hit any key" the speaker
    // was stopped before the report), and nothing sounds after it.
    if (c.tone_sounds) {
        ASSERT_FALSE(platform.stops_after_signal.empty());
        EXPECT_EQ(platform.stops_after_signal.front(), platform.signal_time);
    }
    EXPECT_EQ(platform.tones_after_signal, 0);
    EXPECT_FALSE(platform.speaker.busy_at(platform.now()));
    // No key was waited for after the signal: the line after the screen was never typed.
    EXPECT_EQ(row_utf8(console.screen(), 25).find("never"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, SignalAtEveryScreen, ::testing::ValuesIn(CASES),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace zumplek::testing
