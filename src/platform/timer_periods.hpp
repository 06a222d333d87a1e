// The timer that paces tones and the exact conversions of its periods: 1,193,180 Hz divided
// by 2048, so one period is ~1.716 ms. Counts of periods convert to nanoseconds and to samples
// through the reduced fraction in 64-bit integers, so a running total never drifts.
#pragma once

#include <chrono>
#include <cstdint>
#include <numeric>

namespace zumplek {

inline constexpr std::int64_t TIMER_HZ = 1'193'180;
inline constexpr std::int64_t TIMER_PERIOD_DIVISOR = 2048;

namespace timer_detail {

// `units` x TIMER_PERIOD_DIVISOR / TIMER_HZ as a fraction in lowest terms.
struct Ratio {
    std::int64_t numerator, denominator;
};
constexpr Ratio period_in(std::int64_t units) {
    const std::int64_t n = TIMER_PERIOD_DIVISOR * units;
    const std::int64_t g = std::gcd(n, TIMER_HZ);
    return {n / g, TIMER_HZ / g};
}

// floor(count x r.numerator / r.denominator), split so that nothing overflows.
constexpr std::int64_t scale_down(std::uint64_t count, Ratio r) {
    const auto whole = static_cast<std::int64_t>(count / static_cast<std::uint64_t>(r.denominator));
    const auto rest = static_cast<std::int64_t>(count % static_cast<std::uint64_t>(r.denominator));
    return whole * r.numerator + rest * r.numerator / r.denominator;
}

}  // namespace timer_detail

// Nanoseconds from a run's start to the start of timer period `period`, rounded down.
constexpr std::chrono::nanoseconds period_offset(std::uint64_t period) {
    return std::chrono::nanoseconds(
        timer_detail::scale_down(period, timer_detail::period_in(1'000'000'000)));
}

// The timer period that holds the moment `offset` after a run's start: the largest p with
// period_offset(p) <= offset (0 before the start).
constexpr std::uint64_t period_containing(std::chrono::nanoseconds offset) {
    if (offset.count() < 0) return 0;
    constexpr timer_detail::Ratio r = timer_detail::period_in(1'000'000'000);
    // period_offset(p) <= d exactly when p x num < (d + 1) x den, so p = ((d + 1) den - 1) / num.
    const std::int64_t d1 = offset.count() + 1;
    const std::int64_t whole = d1 / r.numerator;
    const std::int64_t rest = d1 % r.numerator;
    const std::int64_t from_rest = (rest * r.denominator - 1) / r.numerator;
    const std::int64_t carry = rest == 0 ? -1 : 0;
    return static_cast<std::uint64_t>(whole * r.denominator + from_rest + carry);
}

// Samples at `rate` a second from a run's start to the start of timer period `period`:
// floor(period x 2048 x rate / 1,193,180).
template <std::int64_t Rate>
constexpr std::int64_t period_samples(std::uint64_t period) {
    return timer_detail::scale_down(period, timer_detail::period_in(Rate));
}

}  // namespace zumplek
