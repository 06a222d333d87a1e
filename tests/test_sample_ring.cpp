// The ring that carries the window's capture from the audio thread: samples come out in order
// across its wrap, and what finds it full is counted rather than waited for; a writer thread
// and a reader thread together lose nothing while the reader keeps up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sample_ring.hpp"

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

TEST(SampleRing, AWriterAndAReaderOnTwoThreadsLoseNothing) {
    auto ring = std::make_unique<SampleRing<4096>>();
    constexpr int BLOCKS = 2000;
    constexpr std::size_t BLOCK = 512;
    std::thread writer([&] {
        std::vector<std::int16_t> block(BLOCK);
        for (int b = 0; b < BLOCKS; ++b) {
            for (std::size_t i = 0; i < BLOCK; ++i) {
                block[i] = static_cast<std::int16_t>((b * BLOCK + i) % 30000);
            }
            ring->push(block.data(), BLOCK);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::vector<std::int16_t> got;
    const auto sink = [&](const std::int16_t* s, std::size_t n) {
        got.insert(got.end(), s, s + n);
    };
    std::size_t lost = 0;
    while (got.size() + lost < BLOCKS * BLOCK) {
        ring->drain(sink);
        lost += ring->take_lost();
    }
    writer.join();
    EXPECT_EQ(lost, 0u);
    ASSERT_EQ(got.size(), BLOCKS * BLOCK);
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], static_cast<std::int16_t>(i % 30000)) << "at " << i;
    }
}

}  // namespace
}  // namespace zumplek
