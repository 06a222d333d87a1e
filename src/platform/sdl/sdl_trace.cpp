/*
 * Turns key, tone and present events into lines of text. A key is only remembered until the next
 * present, which writes it with its own time; a tone is written at once from the times its caller
 * kept.
 */
#include "platform/sdl/sdl_trace.hpp"

#include <chrono>
#include <cinttypes>

#include "platform/platform.hpp"

namespace zumplek {

std::int64_t monotonic_ns() {
    // steady_clock is CLOCK_MONOTONIC with the C++ library of the platforms we build on.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SdlTrace::key_event(Uint32 timestamp_ms) {
    if (!file_) return;
    last_key_ns_ = monotonic_ns();
    // Later keys before the same present still move last_key_ns_ on, which tones use, but leave
    // the timed key alone.
    if (key_waiting_) return;
    key_waiting_ = true;
    key_timestamp_ms_ = timestamp_ms;
    key_taken_ns_ = last_key_ns_;
}

void SdlTrace::tone_sounded(std::int64_t key_ns, std::int64_t sound_ns, bool opened) {
    if (!file_) return;
    ::fprintf(file_.get(), "tone %" PRId64 " %" PRId64 " %d\n", key_ns, sound_ns, opened ? 1 : 0);
    std::fflush(file_.get());
}

void SdlTrace::presented() {
    if (!file_) return;
    // Both clocks are read before any output, so that writing the file is not counted in the
    // times.
    const std::int64_t now = monotonic_ns();
    const Uint64 ticks = SDL_GetTicks64();
    if (!presented_before_) {
        presented_before_ = true;
        ::fprintf(file_.get(), "first_present %" PRId64 "\n", now);
    }
    if (key_waiting_) {
        key_waiting_ = false;
        ::fprintf(file_.get(), "key %" PRIu32 " %" PRId64 " %" PRId64 " %" PRIu64 "\n",
                  key_timestamp_ms_, key_taken_ns_, now, ticks);
    }
    std::fflush(file_.get());
}

}  // namespace zumplek
