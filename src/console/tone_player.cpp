#include "console/tone_player.hpp"

#include <algorithm>
#include <cmath>

#include "console/console_errors.hpp"

namespace zumplek {

namespace {

// One timer period is 2048 / 1,193,180 s = 102,400,000,000 / 59,659 ns (the fraction reduced),
// so a period count converts to nanoseconds exactly, without rounding tone by tone.
constexpr std::int64_t PERIOD_NS_NUMERATOR = 102'400'000'000;
constexpr std::int64_t PERIOD_NS_DENOMINATOR = 59'659;

constexpr std::uint32_t LONGEST = 65'535;
constexpr int LOWEST_FREQUENCY = 37;
constexpr std::uint16_t SILENT_DIVISOR = 18;

// The bell: about 800 Hz for about 0.2 s (117 periods = 0.2008 s).
constexpr std::uint16_t BELL_DIVISOR = static_cast<std::uint16_t>(TIMER_HZ / 800);
constexpr std::uint32_t BELL_PERIODS = 117;

// Nanoseconds from a run's start to the start of timer period `period`, rounded down.
std::int64_t period_offset_ns(std::uint64_t period) {
    const auto whole = static_cast<std::int64_t>(period) / PERIOD_NS_DENOMINATOR;
    const auto rest = static_cast<std::int64_t>(period) % PERIOD_NS_DENOMINATOR;
    return whole * PERIOD_NS_NUMERATOR + rest * PERIOD_NS_NUMERATOR / PERIOD_NS_DENOMINATOR;
}

// The timer period of a run that holds the moment `offset` after its start: the largest p
// with period_offset_ns(p) <= offset.
std::uint64_t period_containing(Nanos offset) {
    if (offset.count() < 0) return 0;
    // period_offset_ns(p) <= d exactly when p * NUM < (d + 1) * DEN.
    const std::int64_t d1 = offset.count() + 1;
    const std::int64_t whole = d1 / PERIOD_NS_NUMERATOR;
    const std::int64_t rest = d1 % PERIOD_NS_NUMERATOR;
    // (d1 * DEN - 1) / NUM, split so that nothing overflows.
    const std::int64_t from_rest = (rest * PERIOD_NS_DENOMINATOR - 1) / PERIOD_NS_NUMERATOR;
    const std::int64_t carry = rest == 0 ? -1 : 0;  // d1 * DEN - 1 when rest is 0
    return static_cast<std::uint64_t>(whole * PERIOD_NS_DENOMINATOR + from_rest + carry);
}

// The tone's length in timer periods from a positive duration in tone units (0: nothing to
// play). Throws for a duration that comes to 65,536 or more.
std::uint32_t periods_of(double duration) {
    if (std::nearbyint(duration) >= 65'536.0) illegal_function_call();
    const double rounded = std::nearbyint(duration * 22.0);  // halves to even
    const auto r = static_cast<std::uint32_t>(std::min(rounded, double{LONGEST}));
    return std::min(r + r / 2, LONGEST);
}

std::uint16_t tone_divisor(int frequency) {
    if (frequency == 0) return SILENT_DIVISOR;
    if (frequency < LOWEST_FREQUENCY || frequency > 32'767) illegal_function_call();
    return static_cast<std::uint16_t>(TIMER_HZ / frequency);
}

}  // namespace

Nanos TonePlayer::period_start(std::uint64_t period) const {
    return run_start_ + Nanos(period_offset_ns(period));
}

std::uint64_t TonePlayer::period_at(Nanos t) const {
    return period_containing(t - run_start_);
}

void TonePlayer::catch_up(Nanos t) {
    if (!running_) return;
    const std::uint64_t current = period_at(t);
    while (!scheduled_.empty() &&
           scheduled_.front().first_period + scheduled_.front().length <= current) {
        scheduled_.pop_front();
    }
    if (scheduled_.empty()) running_ = false;
}

std::optional<Nanos> TonePlayer::hold_until(Nanos t) const {
    if (!running_) return std::nullopt;
    const std::uint64_t current = period_at(t);
    std::optional<Nanos> until;
    const auto later = [&](Nanos moment) { until = until ? std::max(*until, moment) : moment; };

    int waiting = 0;
    std::uint64_t first_waiting_start = 0;
    for (const Scheduled& tone : scheduled_) {
        const std::uint64_t end = tone.first_period + tone.length;
        if (tone.first_period > current) {
            // Two waiting tones hold the call until the first of them starts.
            if (++waiting == 2) later(period_start(first_waiting_start));
            first_waiting_start = tone.first_period;
        } else if (end > current && end - current >= 2) {
            later(period_start(end - 1));  // until the sounding tone is in its last period
        }
    }
    return until;
}

std::optional<std::uint32_t> TonePlayer::tone_length(double duration) {
    // Negative (minus zero too) is refused; so is a duration that is not a number at all.
    if (std::signbit(duration) || std::isnan(duration)) illegal_function_call();
    if (duration == 0.0) {
        stop();
        return std::nullopt;
    }
    const std::uint32_t length = periods_of(duration);
    if (length == 0) return std::nullopt;
    return length;
}

std::optional<Nanos> TonePlayer::wait_for_room(Nanos now) {
    catch_up(now);
    return hold_until(now);
}

void TonePlayer::queue_tone(std::uint32_t length, int frequency) {
    queue(length, tone_divisor(frequency));
}

std::optional<Nanos> TonePlayer::wait_for_quiet(Nanos now) {
    catch_up(now);
    if (!running_) return std::nullopt;
    const Scheduled& last = scheduled_.back();
    return period_start(last.first_period + last.length);
}

void TonePlayer::queue_bell() {
    queue(BELL_PERIODS, BELL_DIVISOR);
}

void TonePlayer::stop() {
    running_ = false;
    scheduled_.clear();
    platform_.speaker_stop(platform_.now());
}

bool TonePlayer::busy_at(Nanos t) const {
    if (!running_ || scheduled_.empty() || t < run_start_) return false;
    const Scheduled& last = scheduled_.back();
    return t < period_start(last.first_period + last.length);
}

void TonePlayer::queue(std::uint32_t length, std::uint16_t divisor) {
    const Nanos t = platform_.now();
    catch_up(t);
    std::uint64_t first_period = 1;  // the first timer interrupt of a new run takes the tone
    if (running_) {
        const Scheduled& last = scheduled_.back();
        first_period = last.first_period + last.length;
    } else {
        running_ = true;
        run_start_ = t;
    }
    scheduled_.push_back(Scheduled{first_period, length, divisor});
    platform_.speaker_play(ToneSegment{run_start_, first_period, length, divisor});
}

}  // namespace zumplek
