// The tone player behind play_tone. Its state is kept on the program's clock, not the audio
// device's, so timing and the waiting rule are the same with or without a sound card.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/platform.hpp"

namespace zumplek {

// The player never waits itself: it tells the console until when to wait (the console's one
// wait, in which keys typed meanwhile go to the keyboard buffer), on the platform's clock.
class TonePlayer {
public:
    explicit TonePlayer(Platform& platform) : platform_(platform) {}

    // play_tone, before its wait: checks `duration` (tone units of 33 timer periods, about
    // 56.64 ms) and gives the tone's length in timer periods, or nothing when nothing is to be
    // queued; a zero duration silences the player at once. Throws
    // FatalError(ILLEGAL_FUNCTION_CALL) for a bad duration.
    std::optional<std::uint32_t> tone_length(double duration);
    // play_tone, before its wait: queues `length` periods of `frequency` Hz (0: a silent pause)
    // and tells the speaker at once, so that it never renders past a boundary it has not been
    // told of. False for a bad frequency, having queued nothing: play_tone raises the fatal
    // error once its wait is over.
    bool queue_tone(std::uint32_t length, int frequency);
    // While play_tone must wait at `now` (two tones before the one just queued wait, or the
    // sounding one has two or more periods left): the moment to look again.
    std::optional<Nanos> wait_for_room(Nanos now);

    // The line editor's bell: while a tone sounds or waits at `now`, the moment the last one
    // ends; once that is nothing, queue_bell() gives the short beep.
    std::optional<Nanos> wait_for_quiet(Nanos now);
    void queue_bell();

    // Stops at once, cutting off what sounds (the program's end).
    void stop();

private:
    Platform& platform_;
    // Implementation state: the current run and its scheduled tones.
    struct Scheduled {
        std::uint64_t first_period;
        std::uint32_t length;
        std::uint16_t divisor;
    };
    bool running_ = false;
    Nanos run_start_{0};
    std::deque<Scheduled> scheduled_;
    std::size_t unheld_ = 0;  // the newest tones, queued by the play_tone now waiting, not counted

    // Program time at which timer period `period` of the current run begins (exact).
    Nanos period_start(std::uint64_t period) const;
    // The timer period of the current run that holds program time `t`.
    std::uint64_t period_at(Nanos t) const;
    // Forgets the tones that have ended by `t`; the player is idle once all have.
    void catch_up(Nanos t);
    // While the waiting rule holds at `t`: the moment at which it may clear.
    std::optional<Nanos> hold_until(Nanos t) const;
    // Appends a tone to the run (starting a run when idle) and tells the speaker of it.
    void queue(std::uint32_t length, std::uint16_t divisor);
};

}  // namespace zumplek
