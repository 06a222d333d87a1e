// The WAV file written while its samples come: read back, it holds exactly the samples given,
// in the pieces given; it stands under its name only once it is whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound/tone_renderer.hpp"
#include "platform/sound/wav_file.hpp"
#include "support/read_wav.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

TEST(WavWriter, HoldsTheSamplesOfEveryPieceWithTheSizesWrittenAtTheEnd) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "streamed.wav").string();
    std::vector<std::int16_t> given;
    // The cast wraps round from i = 1,751 on, where 32,787 becomes -32,749. As 37 is odd, no value
    // repeats within the 20,000, so a lost, doubled or swapped piece shows up.
    for (int i = 0; i < 20'000; ++i) given.push_back(static_cast<std::int16_t>(i * 37 - 32'000));
    WavWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, error)) << error;
    // Pieces of 0, 1, an odd count and more than the writer's own block.
    const std::size_t pieces[] = {0, 1, 4'095, 9'000, 6'904};
    std::size_t at = 0;
    for (const std::size_t count : pieces) {
        writer.append(given.data() + at, count);
        at += count;
    }
    // Guards the test's own numbers: the pieces must add up to all 20,000 samples.
    ASSERT_EQ(at, given.size());
    ASSERT_TRUE(writer.finish(error)) << error;

    std::vector<std::int16_t> read;
    int rate = 0;
    ASSERT_TRUE(read_wav(path, read, rate, error)) << error;
    EXPECT_EQ(rate, SAMPLE_RATE);
    EXPECT_EQ(read, given);
}

TEST(WavWriter, AFileThatCannotBeOpenedNamesItself) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "missing" / "x.wav").string();
    WavWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(path, error, "the capture "));
    // Position 0 means the message starts with this text; the system's own wording of the cause
    // may follow.
    EXPECT_EQ(error.find("cannot write the capture " + path + ": "), 0u) << error;
}

TEST(WavWriter, ADeviceIsRefusedBeforeAnythingIsWritten) {
    WavWriter writer;
    std::string error;
    // On Linux this device opens without trouble and fails only when written to, so the refusal
    // has to come from open itself.
    EXPECT_FALSE(writer.open("/dev/full", error, "the capture "));
    EXPECT_EQ(error, "cannot write the capture /dev/full: it is a device, not a regular file");
}

TEST(WavWriter, NothingStandsUnderTheNameUntilFinish) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "late.wav").string();
    WavWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, error)) << error;
    // Far more than the 9,000 samples that already exceed the writer's block, so the data cannot
    // all be waiting in memory.
    const std::vector<std::int16_t> samples(100'000, 1);
    writer.append(samples.data(), samples.size());
    EXPECT_FALSE(std::filesystem::exists(path));
    writer.abandon();
    // The whole folder is checked, because a leftover would stand under another name than `path`.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the temporary file was left";
}

}  // namespace
}  // namespace zumplek
