// The ring that carries the window's capture from the audio thread: samples come out in order
// across its wrap, and what finds it full is counted rather than waited for; a writer thread
// and a reader thread together lose nothing while the reader leaves room.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sdl/sample_ring.hpp"

namespace zumplek {
namespace {

std::vector<std::int16_t> drained(SampleRing<8>& ring) {
    std::vector<std::int16_t> out;
    ring.drain([&](const std::int16_t* s, std::size_t n) { out.insert(out.end(), s, s + n); });
    return out;
}

TEST(SampleRing, GivesEverySampleInOrderAcrossTheWrapAndCountsWhatDidNotFit) {
    SampleRing<8> ring;
    const std::int16_t first[] = {1, 2, 3, 4, 5, 6};
    ring.push(first, 6);
    EXPECT_EQ(drained(ring), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));
    const std::int16_t second[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ring.push(second, 10);  // wraps; two find it full
    EXPECT_EQ(ring.take_lost(), 2u);
    EXPECT_EQ(ring.take_lost(), 0u);
    EXPECT_EQ(drained(ring), (std::vector<std::int16_t>{7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(drained(ring).empty());
}

TEST(SampleRing, AWriterAndAReaderOnTwoThreadsKeepTheOrderAndLoseNothingWhileThereIsRoom) {
    // Each sample holds its own index, so what comes out must be every index in order. The
    // writer pushes a block only when the reader has left room for it (as the audio thread's
    // ring is sized to be), so nothing may be lost however the machine schedules the two.
    auto ring = std::make_unique<SampleRing<4096>>();
    constexpr std::size_t BLOCK = 512;
    constexpr std::size_t TOTAL = 60 * BLOCK;  // under 32,768: every index fits a sample
    std::atomic<std::size_t> consumed{0};
    std::thread writer([&] {
        std::vector<std::int16_t> block(BLOCK);
        for (std::size_t at = 0; at < TOTAL; at += BLOCK) {
            while (at + BLOCK - consumed.load() > 4096) std::this_thread::yield();
            for (std::size_t i = 0; i < BLOCK; ++i) block[i] = static_cast<std::int16_t>(at + i);
            ring->push(block.data(), BLOCK);
        }
    });
    std::vector<std::int16_t> got;
    got.reserve(TOTAL);
    const auto sink = [&](const std::int16_t* s, std::size_t n) {
        got.insert(got.end(), s, s + n);
    };
    std::size_t lost = 0;
    while (got.size() + lost < TOTAL) {
        ring->drain(sink);
        lost += ring->take_lost();
        consumed.store(got.size());
    }
    writer.join();
    EXPECT_EQ(lost, 0u);
    ASSERT_EQ(got.size(), TOTAL);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<std::int16_t>(i));
}

}  // namespace
}  // namespace zumplek
