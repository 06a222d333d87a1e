// The SDL backend on SDL's dummy video and audio drivers: it opens and gives everything back,
// waits without returning early, delivers keys, and reports quit for good.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sdl/sdl_platform.hpp"
#include "platform/tone_renderer.hpp"
#include "platform/wav_file.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

class SdlPlatformTest : public testing::Test {
  protected:
    // SetUp runs before each test body, and SDL reads the driver names when a platform is made, so
    // both are set here. Overwriting them (the final 1) also undoes a test that named a missing
    // driver.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("zumplek_sdl_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        // With 0 SDL_WasInit gives the mask of every initialised subsystem, so one left running
        // makes it non-zero. The platforms are local to the test bodies and are gone by now.
        EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL was left initialised";
    }

    // SDL_PushEvent copies the event, so the parameter may be a local copy. It gives 1 when
    // queued, 0 when an event filter dropped it and a negative number on error.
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

    // The deadline is a time on the platform's own clock, not a length, so it is built from now().
    const Nanos deadline = platform->now() + 30ms;
    EXPECT_EQ(platform->wait_event(deadline), std::nullopt);
    EXPECT_GE(platform->now(), deadline);

    // A deadline already passed only collects what is waiting.
    EXPECT_EQ(platform->wait_event(platform->now() - 1s), std::nullopt);
}

TEST_F(SdlPlatformTest, QuitComesAgainAtEveryLaterCall) {
    auto platform = make_sdl_platform({});
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // One quit event is queued but two waits are made. The second has no deadline and finds no new
    // event, so it returns only if the platform remembers the quit.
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
    // In UTF-8 this letter is two bytes, which fit the event's fixed text array with their closing
    // zero.
    std::strcpy(typed.text.text, "ő");
    push(typed);
    // No text event goes with this key: Ctrl+C has to be delivered from the key press alone.
    push(key_down(SDLK_c, KMOD_LCTRL));

    const Nanos deadline = platform->now() + 1s;
    const auto first = platform->wait_event(deadline);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->kind, InputEvent::Kind::key);
    // Code page 437 has no ő, so it arrives as 0x94, the code of ö. As this is the first event
    // delivered, the expose and F11 queued before it were passed over.
    EXPECT_EQ(first->key, KeyPress::typed(0x94));
    const auto second = platform->wait_event(deadline);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->key, KeyPress::with_symbol('c', Modifiers{false, true, false}));
    // Nothing may be left over, such as a late event from the expose or from F11.
    EXPECT_EQ(platform->wait_event(platform->now() + 20ms), std::nullopt);
}

TEST_F(SdlPlatformTest, ATerminationSignalWakesTheWaitAsQuit) {
    auto platform = make_sdl_platform({});
    // The platform must exist before this thread starts: with SIGTERM's default action the signal
    // would end the test program. The pause gives the main thread time to be inside the wait.
    std::thread signaller([] {
        std::this_thread::sleep_for(50ms);
        kill(getpid(), SIGTERM);
    });
    // The deadline is only a safety net: the signal must end the wait long before it.
    const auto event = platform->wait_event(platform->now() + 20s);
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // that is still joinable ends the program.
    signaller.join();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, InputEvent::Kind::quit);
    EXPECT_EQ(platform->wait_event(std::nullopt)->kind, InputEvent::Kind::quit);
}

TEST_F(SdlPlatformTest, NoDisplayIsADisplayErrorWithNothingLeftOpen) {
    // Replaces the dummy driver from SetUp, so that opening the video fails.
    setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1);
    try {
        make_sdl_platform({});
        FAIL() << "the platform opened without a display";
    } catch (const DisplayError& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_video_driver"), std::string::npos)
            << e.what();
    }
    sigset_t mask;
    // With a null new set the call changes nothing and only reads this thread's current mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGTERM)) << "the signal mask was not given back";
}

TEST_F(SdlPlatformTest, AnUnwritableCaptureFailsAtTheStart) {
    // The folder in between is never created, so the file cannot be made there.
    const std::string path = (dir_ / "no_such_folder" / "capture.wav").string();
    try {
        make_sdl_platform({false, path});
        FAIL() << "the platform opened with an unwritable capture";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// The capture holds exactly what the device played: one tone, at its pitch and length.
TEST_F(SdlPlatformTest, CapturesWhatTheDevicePlayed) {
    const std::string path = (dir_ / "played.wav").string();
    {
        // The platform lives only in this block: it is destroyed at the closing brace, before
        // read_wav opens the capture.
        auto platform = make_sdl_platform({false, path});
        EXPECT_TRUE(std::filesystem::exists(path)) << "the capture file is made at the start";
        platform->speaker_play({platform->now(), 0, 165, 2386});  // 500 Hz, 165 periods
        // No event is queued, so the wait runs its full time and the tone can play to its end.
        platform->wait_event(platform->now() + 600ms);
    }
    std::vector<std::int16_t> samples;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(read_wav(path, samples, rate, error)) << error;
    EXPECT_EQ(rate, SAMPLE_RATE);
    // `first` starts past the end and stays there if every sample is zero. The ASSERT below then
    // stops the test before a length is worked out from meaningless ends.
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, samples.size()) << "nothing was played";
    // 165 periods are 13,594 samples; the band-limited edges may blur a sample or two.
    const auto length = static_cast<std::int64_t>(last - first + 1);
    // Both ends count: a tone sounding from sample 100 to sample 13,693 is 13,594 long. Zero
    // samples inside the tone do not shorten it.
    EXPECT_NEAR(length, samples_for_periods(165), 4);
}

// Without an audio device the drill runs silent, and the capture is rendered on the program
// clock: the tone at the sample of its program time, the file as long as the session.
TEST_F(SdlPlatformTest, WithoutADeviceTheCaptureFollowsTheProgramClock) {
    // Unlike a missing display, a missing audio driver must not stop the platform from opening.
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    const std::string path = (dir_ / "silent.wav").string();
    Nanos start{0};
    Nanos end{0};
    {
        auto platform = make_sdl_platform({false, path});
        start = platform->now();
        platform->speaker_play({start, 0, 33, 1193});
        // Starts 33 periods after `start`, just as the first tone ends, so the two make one sound
        // of 66 periods. Its divisor is twice the first one's, which makes it an octave lower.
        platform->speaker_play({start, 33, 33, 2386});
        platform->wait_event(platform->now() + 200ms);
        // Read while the platform is still open. The session ends a little later, so the file may
        // be longer than this but not shorter.
        end = platform->now();
    }
    std::vector<std::int16_t> samples;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(read_wav(path, samples, rate, error)) << error;
    EXPECT_GE(static_cast<std::int64_t>(samples.size()), sample_at(end));
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, samples.size()) << "nothing was captured";
    // The silence before the first tone is part of the file: sample 0 stands for time zero of the
    // program clock, not for the start of the tone.
    EXPECT_NEAR(static_cast<std::int64_t>(first), sample_at(start), 2);
    EXPECT_NEAR(static_cast<std::int64_t>(last - first + 1), samples_for_periods(66), 4);
}

}  // namespace
}  // namespace zumplek
