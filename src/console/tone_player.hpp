// The tone player: tones queued by play_tone sound one after another while the program goes
// on. Its state (what sounds, how many timer periods are left, what waits) is kept against the
// program's clock, not the audio device, so timing and the waiting rule are the same with or
// without a sound card.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/platform.hpp"

namespace zumplek {

// What the player needs from the console.
class ToneHost {
public:
    virtual ~ToneHost() = default;
    virtual Nanos now() const = 0;
    // Sleeps until `deadline`; keys typed meanwhile go to the keyboard buffer.
    virtual void wait_until(Nanos deadline) = 0;
    virtual void speaker_play(const ToneSegment& tone) = 0;
    virtual void speaker_stop(Nanos at) = 0;
};

class TonePlayer {
public:
    explicit TonePlayer(ToneHost& host) : host_(host) {}

    // Queues a tone of `frequency` Hz (0: a silent pause) lasting `duration` tone units (33
    // timer periods each, about 56.64 ms) and tells the speaker of it at once; then returns only
    // once no two earlier tones wait and the sounding one has under two periods left. Throws
    // FatalError(ILLEGAL_FUNCTION_CALL) for bad arguments, having queued nothing (a bad
    // frequency after that wait). A zero duration silences the player at once.
    void play_tone(int frequency, double duration);

    // The line editor's bell: waits until no tone sounds or waits, then a short beep.
    void bell();

    // Stops at once, cutting off what sounds (the program's end).
    void stop();

private:
    ToneHost& host_;
    // Implementation state: the current run and its scheduled tones.
    struct Scheduled {
        std::uint64_t first_period;
        std::uint32_t length;
        std::uint16_t divisor;
    };
    bool running_ = false;
    Nanos run_start_{0};
    std::deque<Scheduled> scheduled_;

    // Program time at which timer period `period` of the current run begins (exact).
    Nanos period_start(std::uint64_t period) const;
    // The timer period of the current run that holds program time `t`.
    std::uint64_t period_at(Nanos t) const;
    // Forgets the tones that have ended by `t`; the player is idle once all have.
    void catch_up(Nanos t);
    // While the waiting rule holds at `t`, counted over all tones but the `newest_ignored`
    // last ones: the moment at which it may clear.
    std::optional<Nanos> hold_until(Nanos t, std::size_t newest_ignored) const;
    // Sleeps while two of those tones wait or the sounding one has two or more periods left.
    void wait_for_room(std::size_t newest_ignored);
    // Appends a tone to the run (starting a run when idle) and tells the speaker of it.
    void queue(std::uint32_t length, std::uint16_t divisor);
};

}  // namespace zumplek
