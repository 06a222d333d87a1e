// The headless backend's sound capture: the console's tones, played on the virtual clock,
// land in the WAV file at their exact samples with their pitches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/sound/tone_renderer.hpp"
#include "support/read_wav.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using Samples = std::vector<std::int16_t>;

// Where the wave changes sign: the index of the first sample of each new half-cycle.
std::vector<std::int64_t> sign_changes(const Samples& samples, std::int64_t begin,
                                       std::int64_t end) {
    std::vector<std::int64_t> changes;
    for (std::int64_t i = begin + 1; i < end; ++i) {
        if ((samples[static_cast<std::size_t>(i - 1)] < 0) !=
            (samples[static_cast<std::size_t>(i)] < 0)) {
            changes.push_back(i);
        }
    }
    return changes;
}

// A tone heard in the file: samples [begin, end) at `divisor`'s pitch.
struct HeardTone {
    std::int64_t begin;
    std::int64_t end;
    std::uint16_t divisor;
};

// Every half-cycle that lies wholly inside the tone is as long as its pitch makes it (to a
// sample), so a boundary placed wrongly by more than a half-cycle shows; and over the whole
// tone the count of half-cycles gives the pitch to well within a percent.
void expect_tone(const Samples& samples, const HeardTone& tone) {
    const double hz = static_cast<double>(TIMER_HZ) / tone.divisor;
    const double half_cycle = SAMPLE_RATE / hz / 2.0;
    const std::vector<std::int64_t> changes = sign_changes(samples, tone.begin, tone.end);
    ASSERT_GT(changes.size(), 2u);
    for (std::size_t i = 1; i < changes.size(); ++i) {
        const auto length = static_cast<double>(changes[i] - changes[i - 1]);
        ASSERT_NEAR(length, half_cycle, 1.0)
            << "half-cycle at sample " << changes[i - 1] << " of the tone at " << tone.begin;
    }
    const double seconds = static_cast<double>(changes.back() - changes.front()) / SAMPLE_RATE;
    EXPECT_NEAR(static_cast<double>(changes.size() - 1) / 2.0 / seconds, hz, hz * 0.005);
    // The tone sounds from its first sample to its last.
    EXPECT_NE(samples[static_cast<std::size_t>(tone.begin)], 0);
    EXPECT_NE(samples[static_cast<std::size_t>(tone.end - 1)], 0);
}

void expect_silence(const Samples& samples, std::int64_t begin, std::int64_t end) {
    for (std::int64_t i = begin; i < end; ++i) {
        ASSERT_EQ(samples[static_cast<std::size_t>(i)], 0) << "at sample " << i;
    }
}

class HeadlessAudioTest : public ::testing::Test {
protected:
    testing::TempDir dir_;
};

TEST_F(HeadlessAudioTest, CapturesTheTonesAtTheirSamplesAndPitches) {
    const std::string wav = (dir_.path() / "capture.wav").string();
    std::int64_t second_run = 0;
    std::int64_t end = 0;
    {
        auto headless = make_headless_platform(
            {parse_script("wait 1\ntype x\nwait 0.75\ntype y\n", "tones.script"), wav});
        Console console(*headless, ConsoleStreams{});
        // The results screen's three tones, one run from time 0.
        console.play_tone(500, 5);
        console.play_tone(1000, 5);
        console.play_tone(1500, 5);
        headless->wait_event(std::nullopt);  // a second passes, then "x"
        // A wrong answer's tone, a run of its own a second later.
        second_run = sample_at(headless->now());
        console.play_tone(1000, 10);
        headless->wait_event(std::nullopt);  // 0.75 s, then "y"
        end = sample_at(headless->now());
        headless->finish();
    }

    Samples samples;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(read_wav(wav, samples, rate, error)) << error;
    EXPECT_EQ(rate, SAMPLE_RATE);
    // The file covers program time 0 to the end.
    ASSERT_EQ(static_cast<std::int64_t>(samples.size()), end);

    // A run's first tone starts with the run's first timer period; each lasts 33 periods a
    // tone unit, and the next follows it at once.
    const auto at = [](std::int64_t run, std::uint64_t period) {
        return run + samples_for_periods(period);
    };
    expect_tone(samples, {at(0, 1), at(0, 166), 2386});  // 500 Hz, duration 5
    expect_tone(samples, {at(0, 166), at(0, 331), 1193});
    expect_tone(samples, {at(0, 331), at(0, 496), 795});
    ASSERT_GT(second_run, at(0, 496));
    expect_silence(samples, 0, at(0, 1));
    expect_silence(samples, at(0, 496), at(second_run, 1));
    const std::int64_t second_end = at(second_run, 331);  // duration 10
    expect_tone(samples, {at(second_run, 1), second_end, 1193});
    expect_silence(samples, second_end, end);
}

TEST_F(HeadlessAudioTest, ATonePastTheEndIsCutWhereTheProgramEnds) {
    const std::string wav = (dir_.path() / "cut.wav").string();
    {
        auto headless = make_headless_platform({parse_script("", "empty.script"), wav});
        Console console(*headless, ConsoleStreams{});
        console.play_tone(1000, 10);
        headless->wait_event(std::chrono::milliseconds(100));
        headless->finish();
    }
    Samples samples;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(read_wav(wav, samples, rate, error)) << error;
    ASSERT_EQ(samples.size(), 4800u);
    expect_silence(samples, 0, samples_for_periods(1));
    expect_tone(samples, {samples_for_periods(1), 4800, 1193});
}

}  // namespace
}  // namespace zumplek
