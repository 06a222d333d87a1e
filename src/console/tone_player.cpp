#include "console/tone_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "console/console_errors.hpp"

namespace zumplek {

namespace {

constexpr std::uint32_t LONGEST = 65'535;
constexpr int LOWEST_FREQUENCY = 37;
constexpr std::uint16_t SILENT_DIVISOR = 18;

// The bell: about 800 Hz for about 0.2 s (117 periods = 0.2008 s).
constexpr std::uint16_t BELL_DIVISOR = static_cast<std::uint16_t>(TIMER_HZ / 800);
constexpr std::uint32_t BELL_PERIODS = 117;

// The tone's length in timer periods from a positive duration in tone units (0: nothing to
// play). Throws for a duration that comes to 65,536 or more.
std::uint32_t periods_of(double duration) {
    if (std::nearbyint(duration) >= 65'536.0) illegal_function_call();
    const double rounded = std::nearbyint(duration * 22.0);  // halves to even
    const auto r = static_cast<std::uint32_t>(std::min(rounded, double{LONGEST}));
    return std::min(r + r / 2, LONGEST);
}

// The speaker timer's divisor for `frequency`; nothing for a frequency that is refused.
std::optional<std::uint16_t> tone_divisor(int frequency) {
    if (frequency == 0) return SILENT_DIVISOR;
    if (frequency < LOWEST_FREQUENCY || frequency > 32'767) return std::nullopt;
    return static_cast<std::uint16_t>(TIMER_HZ / frequency);
}

}  // namespace

Nanos TonePlayer::period_start(std::uint64_t period) const {
    return run_start_ + period_offset(period);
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
    // The tone being played is not counted: the rule is over the tones before it.
    if (!running_ || scheduled_.size() <= unheld_) return std::nullopt;
    const std::uint64_t current = period_at(t);
    std::optional<Nanos> until;
    const auto later = [&](Nanos moment) { until = until ? std::max(*until, moment) : moment; };

    int waiting = 0;
    std::uint64_t first_waiting_start = 0;
    const auto earlier_end = scheduled_.end() - static_cast<std::ptrdiff_t>(unheld_);
    for (auto it = scheduled_.begin(); it != earlier_end; ++it) {
        const Scheduled& tone = *it;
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
    const std::optional<Nanos> until = hold_until(now);
    if (!until) unheld_ = 0;
    return until;
}

bool TonePlayer::queue_tone(std::uint32_t length, int frequency) {
    const std::optional<std::uint16_t> divisor = tone_divisor(frequency);
    if (!divisor) return false;
    queue(length, *divisor);
    unheld_ = 1;
    return true;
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
    unheld_ = 0;
    platform_.speaker_stop(platform_.now());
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
