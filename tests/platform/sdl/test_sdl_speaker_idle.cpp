// The SDL speaker closes its audio device after a quiet spell, so that nothing of the program
// wakes while it waits for a key, and opens it again for the next tone: the tones keep their
// lengths and the capture keeps the program's timeline across the closed time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_platform.hpp"
#include "platform/sound/tone_renderer.hpp"
#include "support/read_wav.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

// Whether a thread of this process plays audio (SDL names them SDLAudioP1, ...).
bool audio_thread_runs() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("SDLAudio", 0) == 0) return true;
    }
    return false;
}

// Whether an audio thread shows within `limit`: a new thread takes its name only once it runs.
bool audio_thread_shows(std::chrono::milliseconds limit = 2000ms) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!audio_thread_runs()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Stretch {
    std::size_t begin, end;
};

// The sounding stretches, split at runs of 32 silent samples or more.
std::vector<Stretch> stretches(const std::vector<std::int16_t>& s) {
    std::vector<Stretch> found;
    std::size_t zeros = 32;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) {
            ++zeros;
            continue;
        }
        if (zeros >= 32) found.push_back({i, i + 1});
        found.back().end = i + 1;
        zeros = 0;
    }
    return found;
}

TEST(SdlSpeakerIdle, ClosesTheDeviceWhenQuietAndKeepsTheTimelineWhenOpenedAgain) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::TempDir dir;
    const std::string path = (dir.path() / "capture.wav").string();
    Nanos first{}, second{};
    {
        auto platform = make_sdl_platform({false, path, std::nullopt});
        EXPECT_TRUE(audio_thread_shows()) << "the device is open at the start";
        first = platform->now();
        platform->speaker_play({first, 0, 165, 2386});  // 500 Hz, 165 periods, ~0.283 s
        platform->wait_event(platform->now() + 100ms);
        EXPECT_TRUE(audio_thread_runs()) << "closed while a tone sounded";
        platform->wait_event(first + 1700ms);  // the tone, then the quiet spell
        EXPECT_FALSE(audio_thread_runs()) << "the device stays open while nothing sounds";

        second = platform->now();
        platform->speaker_play({second, 0, 165, 1193});  // 1000 Hz
        platform->wait_event(platform->now() + 100ms);
        EXPECT_TRUE(audio_thread_shows()) << "not opened again for a tone";
        platform->wait_event(platform->now() + 500ms);
        platform->finish();
    }
    std::vector<std::int16_t> samples;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(read_wav(path, samples, rate, error)) << error;
    const auto found = stretches(samples);
    ASSERT_EQ(found.size(), 2u);
    const auto exact = samples_for_periods(165);
    for (const Stretch& s : found) EXPECT_NEAR(double(s.end - s.begin), double(exact), 1.0);
    // The second tone lies as far after the first in the capture as it was played after it
    // (the closed time, ~1.4 s, counted as silence), within a tenth of that: the dummy
    // device keeps time by its own sleeps, which a loaded machine can stretch.
    const double played_apart = std::chrono::duration<double>(second - first).count() * rate;
    EXPECT_NEAR(double(found[1].begin - found[0].begin), played_apart, 0.15 * rate);
}

}  // namespace
}  // namespace zumplek
