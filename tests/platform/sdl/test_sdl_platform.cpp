// The SDL backend on SDL's dummy video and audio drivers: it opens and gives everything back,
// waits without returning early, delivers keys, and reports quit for good.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_platform.hpp"
#include "platform/sound/tone_renderer.hpp"
#include "support/read_wav.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

// The first and one past the last sample that is not silent; {0, 0} when all are silent.
std::pair<std::size_t, std::size_t> sounding_span(const std::vector<std::int16_t>& samples) {
    std::size_t first = samples.size(), end = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0) {
            first = std::min(first, i);
            end = i + 1;
        }
    }
    return first < end ? std::pair{first, end} : std::pair<std::size_t, std::size_t>{0, 0};
}

std::vector<std::int16_t> read_capture(const std::string& path) {
    std::vector<std::int16_t> samples;
    int rate = 0;
    std::string error;
    EXPECT_TRUE(read_wav(path, samples, rate, error)) << error;
    EXPECT_EQ(rate, SAMPLE_RATE);
    return samples;
}

class SdlPlatformTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = std::filesystem::temp_directory_path() /
               ("zumplek_sdl_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL was left initialised";
    }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }

    std::filesystem::path dir_;
};

TEST_F(SdlPlatformTest, PresentsAndWaitsUntilTheDeadline) {
    auto platform = make_sdl_platform({});
    Frame frame;
    frame.palette[1] = {0, 0, 170};
    frame.pixels[0] = 1;
    platform->present(frame);

    const Nanos deadline = platform->now() + 30ms;
    EXPECT_EQ(platform->wait_event(deadline), std::nullopt);
    EXPECT_GE(platform->now(), deadline);

    // A deadline already passed only collects what is waiting.
    EXPECT_EQ(platform->wait_event(platform->now() - 1s), std::nullopt);
}

TEST_F(SdlPlatformTest, HidesTheMousePointerInFullScreenOnly) {
    {
        auto windowed = make_sdl_platform({});
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
    SdlOptions options;
    options.fullscreen = true;
    auto platform = make_sdl_platform(options);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    push(key_down(SDLK_F11));  // back to a window: the pointer shows again
    platform->wait_event(platform->now() + 50ms);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    push(key_down(SDLK_F11));
    platform->wait_event(platform->now() + 50ms);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(SdlPlatformTest, QuitComesAgainAtEveryLaterCall) {
    auto platform = make_sdl_platform({});
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    for (int call = 0; call < 2; ++call) {
        const auto event = platform->wait_event(std::nullopt);
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind, InputEvent::Kind::quit);
    }
}

TEST_F(SdlPlatformTest, DeliversKeysButNotWindowEventsOrF11) {
    auto platform = make_sdl_platform({});
    platform->present(Frame{});
    SDL_Event expose{};
    expose.type = SDL_WINDOWEVENT;
    expose.window.event = SDL_WINDOWEVENT_EXPOSED;
    push(expose);
    push(key_down(SDLK_F11));  // switches full screen, is not a key for the console
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strcpy(typed.text.text, "ő");
    push(typed);
    push(key_down(SDLK_c, KMOD_LCTRL));

    const Nanos deadline = platform->now() + 1s;
    const auto first = platform->wait_event(deadline);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->kind, InputEvent::Kind::key);
    EXPECT_EQ(first->key, KeyPress::typed(0x94, U'ő'));
    const auto second = platform->wait_event(deadline);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->key, KeyPress::with_symbol('c', Modifiers{false, true, false}));
    EXPECT_EQ(platform->wait_event(platform->now() + 20ms), std::nullopt);
}

// Waits on `platform` while another thread sends SIGTERM 50 ms in. The 20 s deadline is only a
// safety net: the signal must end the wait long before it.
std::optional<InputEvent> wait_through_sigterm(Platform& platform) {
    std::thread signaller([] {
        std::this_thread::sleep_for(50ms);
        kill(getpid(), SIGTERM);
    });
    const auto event = platform.wait_event(platform.now() + 20s);
    signaller.join();
    return event;
}

TEST_F(SdlPlatformTest, ATerminationSignalWakesTheWaitAsQuit) {
    auto platform = make_sdl_platform({});
    const auto event = wait_through_sigterm(*platform);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, InputEvent::Kind::quit);
    EXPECT_EQ(platform->wait_event(std::nullopt)->kind, InputEvent::Kind::quit);
}

// Under the classroom lock, closing the window, F11 and the terminal's signals do nothing;
// SIGTERM still ends.
TEST_F(SdlPlatformTest, TheLockIgnoresClosingTheWindowF11AndSigintButNotSigterm) {
    SdlOptions options;
    options.fullscreen = true;
    options.lock = true;
    auto platform = make_sdl_platform(options);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "full screen hides the pointer";
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    kill(getpid(), SIGINT);
    kill(getpid(), SIGQUIT);
    kill(getpid(), SIGTSTP);  // would stop the test for good
    push(key_down(SDLK_F11));
    push(key_down(SDLK_c, KMOD_LCTRL));
    const auto key = platform->wait_event(platform->now() + 1s);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->kind, InputEvent::Kind::key) << "the window's close came first";
    EXPECT_EQ(platform->wait_event(platform->now() + 200ms), std::nullopt);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the pointer stays hidden";
    SDL_Window* window = nullptr;  // the platform's one window
    for (Uint32 id = 1; id < 100 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u) << "F11 left full screen";

    const auto event = wait_through_sigterm(*platform);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, InputEvent::Kind::quit);
}

TEST_F(SdlPlatformTest, NoDisplayIsADisplayErrorWithNothingLeftOpen) {
    setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1);
    try {
        make_sdl_platform({});
        FAIL() << "the platform opened without a display";
    } catch (const DisplayError& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_video_driver"), std::string::npos)
            << e.what();
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGTERM)) << "the signal mask was not given back";
}

TEST_F(SdlPlatformTest, AnUnwritableCaptureFailsAtTheStart) {
    const std::string path = (dir_ / "no_such_folder" / "capture.wav").string();
    try {
        make_sdl_platform({false, path, std::nullopt});
        FAIL() << "the platform opened with an unwritable capture";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// The capture holds exactly what the device played: one tone, at its length.
TEST_F(SdlPlatformTest, CapturesWhatTheDevicePlayed) {
    const std::string path = (dir_ / "played.wav").string();
    {
        auto platform = make_sdl_platform({false, path, std::nullopt});
        platform->speaker_play({platform->now(), 0, 165, 2386});  // 500 Hz, 165 periods
        platform->wait_event(platform->now() + 800ms);
        EXPECT_FALSE(std::filesystem::exists(path)) << "the capture stands there only whole";
        platform->finish();
    }
    const auto samples = read_capture(path);
    const auto [first, end] = sounding_span(samples);
    ASSERT_LT(first, end) << "nothing was played";
    // The band-limited edges may blur a sample or two.
    EXPECT_NEAR(static_cast<std::int64_t>(end - first), samples_for_periods(165), 4);
    EXPECT_LT(end, samples.size()) << "the tone was still sounding at the end";
}

// speaker_stop silences the device at once, dropping the rest of a long tone.
TEST_F(SdlPlatformTest, StopCutsTheDeviceShort) {
    const std::string path = (dir_ / "stopped.wav").string();
    {
        auto platform = make_sdl_platform({false, path, std::nullopt});
        platform->speaker_play({platform->now(), 0, 3300, 1193});  // about 5.7 s
        platform->wait_event(platform->now() + 150ms);
        platform->speaker_stop(platform->now());
        platform->wait_event(platform->now() + 200ms);
        platform->finish();
    }
    const auto samples = read_capture(path);
    const auto [first, end] = sounding_span(samples);
    ASSERT_LT(first, end) << "nothing was played";
    EXPECT_LT(static_cast<std::int64_t>(end - first), SAMPLE_RATE);
    EXPECT_LT(end, samples.size());
}

// Without an audio device the drill runs silent, and the capture is rendered on the program
// clock: tones at the samples of their program times, the file as long as the session.
TEST_F(SdlPlatformTest, WithoutADeviceTheCaptureFollowsTheProgramClock) {
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    const std::string path = (dir_ / "silent.wav").string();
    Nanos start{0};
    Nanos end_of_session{0};
    {
        auto platform = make_sdl_platform({false, path, std::nullopt});
        start = platform->now() + 10ms;
        platform->speaker_play({start, 0, 33, 1193});
        platform->speaker_play({start, 33, 33, 2386});
        // A second run, cut short by a stop in the middle of its tone.
        const Nanos second = start + 150ms;
        platform->speaker_play({second, 0, 330, 795});
        platform->speaker_stop(second + 50ms);
        platform->wait_event(platform->now() + 300ms);
        end_of_session = platform->now();
        platform->finish();
    }
    const auto samples = read_capture(path);
    ASSERT_GE(static_cast<std::int64_t>(samples.size()), sample_at(end_of_session));
    const std::int64_t first_run_start = sample_at(start);
    const std::int64_t first_run_end = first_run_start + samples_for_periods(66);
    const std::vector<std::int16_t> first_run(samples.begin(),
                                              samples.begin() + first_run_end + 100);
    const auto [first, end] = sounding_span(first_run);
    EXPECT_NEAR(static_cast<std::int64_t>(first), first_run_start, 2);
    EXPECT_NEAR(static_cast<std::int64_t>(end), first_run_end, 4);
    const std::vector<std::int16_t> second_run(samples.begin() + first_run_end + 100,
                                               samples.end());
    const auto [second_first, second_end] = sounding_span(second_run);
    EXPECT_NEAR(static_cast<std::int64_t>(second_end - second_first), sample_at(50ms), 4);
}

}  // namespace
}  // namespace zumplek
