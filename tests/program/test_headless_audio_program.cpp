// The headless program's sound capture at the settings' volume: the whole program, from its
// settings file to the WAV file it writes (the capture itself is tested with the console).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/tone_renderer.hpp"
#include "support/read_wav.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using Samples = std::vector<std::int16_t>;

class HeadlessAudioTest : public ::testing::Test {
protected:
    testing::TempDir dir_;
};

// VOLUME = 0 in the settings mutes the speaker and keeps every tone's timing: the program,
// headless, writes a WAV file of the same length as at full volume, all silence; at full
// volume the same pass sounds (its tones are checked in console/test_headless_audio.cpp).
TEST_F(HeadlessAudioTest, VolumeZeroIsSilentWithTheTimingUnchanged) {
    const auto script = dir_.write("pass.txt",
                                   "type Anna\nkey Enter\ntype k\nkey Enter\n"
                                   "type x\nkey Enter\nkey Enter\nwait 1\n");
    const auto capture = [&](const std::string& volume_line) {
        const auto config =
            dir_.write("v.conf", "RESTART_WORD = ujra7\nQUIT_WORD = vege9\n" + volume_line);
        const std::string wav = (dir_.path() / "v.wav").string();
        testing::ProgramRun run;
        run.arguments = {"--headless",  "--script", script.string(), "--config", config.string(),
                         "--audio-out", wav};
        const testing::ProgramResult result = testing::run_program(run, dir_.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        Samples samples;
        int rate = 0;
        std::string error;
        EXPECT_TRUE(read_wav(wav, samples, rate, error)) << error;
        return samples;
    };
    const Samples loud = capture("");
    const Samples half = capture("VOLUME = 50\n");
    const Samples muted = capture("VOLUME = 0\n");
    ASSERT_GE(loud.size(), static_cast<std::size_t>(SAMPLE_RATE));
    EXPECT_EQ(muted.size(), loud.size());
    EXPECT_EQ(half.size(), loud.size());
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](std::int16_t s) { return s == 0; }));
    const auto peak = [](const Samples& s) { return *std::max_element(s.begin(), s.end()); };
    EXPECT_EQ(peak(loud), ToneRenderer::AMPLITUDE);
    EXPECT_EQ(peak(half), ToneRenderer::AMPLITUDE / 2);
    // At half volume every sample is half of full volume's (to the rounding), so the tone
    // starts and ends at the same samples.
    for (std::size_t i = 0; i < loud.size(); ++i) {
        ASSERT_LE(std::abs(2 * half[i] - loud[i]), 2) << "at sample " << i;
    }
}

}  // namespace
}  // namespace zumplek
