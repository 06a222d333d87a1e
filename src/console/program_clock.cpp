#include "console/program_clock.hpp"

#include <algorithm>
#include <cstdint>

#include "console/console_errors.hpp"

namespace zumplek {

namespace {

constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;
constexpr std::int64_t LONGEST_READING = 99 * 3600 + 59 * 60 + 59;  // 99:59:59, in seconds

bool is_digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}
bool is_separator(std::uint8_t c) {
    return c == ':' || c == '.';
}

// Reads one field of one or two digits at `at`; the first must be a digit.
struct Field {
    int value;
    int digits;
};
Field read_field(const Text& text, std::size_t& at) {
    if (at >= text.size() || !is_digit(text[at])) illegal_function_call();
    Field field{text[at++] - '0', 1};
    if (at < text.size() && is_digit(text[at])) {
        field.value = field.value * 10 + (text[at++] - '0');
        field.digits = 2;
    }
    return field;
}

// Steps over the separator at `at`, which must be there.
void read_separator(const Text& text, std::size_t& at) {
    if (at >= text.size() || !is_separator(text[at])) illegal_function_call();
    ++at;
}

void put_two_digits(Text& out, std::int64_t value) {
    out.push_back(static_cast<std::uint8_t>('0' + value / 10));
    out.push_back(static_cast<std::uint8_t>('0' + value % 10));
}

}  // namespace

void ProgramClock::set(const Text& text, Nanos now) {
    std::size_t at = 0;
    const Field hours = read_field(text, at);
    read_separator(text, at);
    const Field minutes = read_field(text, at);
    int seconds = 0;
    if (at == text.size()) {
        // The seconds may be left out after two-digit minutes, not after a one-digit field.
        if (minutes.digits < 2) illegal_function_call();
    } else {
        read_separator(text, at);
        if (at < text.size()) seconds = read_field(text, at).value;  // the rest is not read
    }
    if (hours.value > 23 || minutes.value > 59 || seconds > 59) illegal_function_call();

    const std::int64_t total = (hours.value * 60 + minutes.value) * 60 + seconds;
    reading_at_set_ = Nanos(total * NS_PER_SECOND);
    set_at_ = now;
}

Text ProgramClock::text(Nanos now) const {
    const Nanos reading = reading_at_set_ + std::max(now - set_at_, Nanos(0));
    // To the nearest whole second, halves up; past 99:59:59 it stays there.
    const std::int64_t seconds =
        std::min((reading.count() + NS_PER_SECOND / 2) / NS_PER_SECOND, LONGEST_READING);
    Text out;
    put_two_digits(out, seconds / 3600);
    out.push_back(':');
    put_two_digits(out, seconds / 60 % 60);
    out.push_back(':');
    put_two_digits(out, seconds % 60);
    return out;
}

}  // namespace zumplek
