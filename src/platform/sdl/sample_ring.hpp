// Samples on their way from the audio thread to the program's: one writer, one reader, a fixed
// room, no locks and no allocation. What does not fit is counted, not waited for.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zumplek {

template <std::size_t Capacity>
class SampleRing {
public:
    // The writer's side (the audio thread).
    void push(const std::int16_t* samples, std::size_t count) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t room = Capacity - (head - tail);
        if (count > room) {
            lost_.fetch_add(count - room, std::memory_order_relaxed);
            count = room;
        }
        for (std::size_t done = 0; done < count;) {
            const std::size_t at = (head + done) % Capacity;
            const std::size_t chunk = std::min(count - done, Capacity - at);
            std::copy_n(samples + done, chunk, buffer_.begin() + static_cast<std::ptrdiff_t>(at));
            done += chunk;
        }
        head_.store(head + count, std::memory_order_release);
    }

    // The reader's side: hands every sample written so far to `sink(samples, count)`, in order.
    template <typename Sink>
    void drain(Sink&& sink) {
        std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        while (tail != head) {
            const std::size_t at = tail % Capacity;
            const std::size_t chunk = std::min(head - tail, Capacity - at);
            sink(buffer_.data() + at, chunk);
            tail += chunk;
        }
        tail_.store(tail, std::memory_order_release);
    }

    // Samples that found the ring full, since the last call.
    std::size_t take_lost() { return lost_.exchange(0, std::memory_order_relaxed); }

private:
    std::array<std::int16_t, Capacity> buffer_{};
    std::atomic<std::size_t> head_{0};  // samples ever written
    std::atomic<std::size_t> tail_{0};  // samples ever read
    std::atomic<std::size_t> lost_{0};
};

}  // namespace zumplek
