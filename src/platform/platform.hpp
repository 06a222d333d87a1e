// The one interface between the console and the machine: frames out; keys, time and the speaker.
// wait_event is the program's only blocking call; a backend watches all its sources and the
// deadline at once and sleeps in between, with no polling and no periodic wake-up.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "platform/key.hpp"
#include "platform/timer_periods.hpp"

namespace zumplek {

// Time on the program's monotonic clock, from an arbitrary origin.
using Nanos = std::chrono::nanoseconds;

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One picture of the 320 x 200 screen: a colour number per pixel and how each number shows.
struct Frame {
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 200;
    std::array<std::uint8_t, WIDTH * HEIGHT> pixels{};  // row by row, colour numbers 0..15
    std::array<Rgb, 16> palette{};                      // the colour each number shows as
};

struct InputEvent {
    enum class Kind : std::uint8_t {
        key,          // `key` was pressed, or read from redirected standard input
        quit,         // the window was closed, a termination signal came, or a script ran out
        input_ended,  // redirected standard input has ended and every key it held was given
    };
    Kind kind = Kind::key;
    KeyPress key{};
};

// One tone of a run of tones that follow one another with no gap. A run begins when the
// player starts from idle; each tone's place in it is a whole number of timer periods, so the
// sample at which it starts is computed from that running total and never drifts.
struct ToneSegment {
    Nanos run_start;             // program time at which the run began
    std::uint64_t first_period;  // timer periods from the run's start to this tone's start
    std::uint32_t length;        // timer periods the tone lasts
    std::uint16_t divisor;       // pitch: TIMER_HZ / divisor Hz (a divisor of 18 is inaudible)
    friend bool operator==(const ToneSegment&, const ToneSegment&) = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Shows this frame until the next one. Called only when the screen changed.
    virtual void present(const Frame& frame) = 0;

    // Sleeps until the next input event or until `deadline` on the program clock, whichever
    // comes first; std::nullopt waits without limit. Returns nothing when the deadline came
    // first. A deadline at or before now() only collects events that are already waiting,
    // without blocking. Once it has returned quit it returns quit again at every later call.
    //
    // Redirected standard input replaces the window's or the script's keys and is read only in
    // a wait without deadline that holds no key: one read, whose keys count as typed ahead
    // together. Once it has ended and its last key was given, such a wait returns input_ended
    // (every time); waits with a deadline still return quit, keys already held, or nothing.
    virtual std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) = 0;

    // The program's monotonic clock (virtual in the headless backend).
    virtual Nanos now() const = 0;

    // The speaker plays `tone` after every tone given before it (segments arrive in order).
    virtual void speaker_play(const ToneSegment& tone) = 0;
    // The speaker falls silent at program time `at`, dropping every tone given so far.
    virtual void speaker_stop(Nanos at) = 0;

    // The drill has ended: completes the files the backend writes (the sound capture) and puts
    // them in their places. Throws PlatformError naming a file that cannot be completed. A
    // backend destroyed without this call leaves no such file behind.
    virtual void finish() {}
};

}  // namespace zumplek

namespace zumplek {

// A backend cannot go on: a snapshot or capture file cannot be written, say. what() names the
// file and the cause; the program ends with exit code 1.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zumplek
