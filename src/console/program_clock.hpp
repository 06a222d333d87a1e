// The time-of-day clock, kept by the program (the machine's clock is never set): set_clock's
// reading advanced on the program clock, shown to the nearest second, counting on past
// 23:59:59 up to 99:59:59 instead of wrapping at midnight.
#pragma once

#include "platform/platform.hpp"
#include "text/text.hpp"

namespace zumplek {

class ProgramClock {
public:
    // "hh:mm:ss" (or with "." and one-digit fields); throws FatalError(ILLEGAL_FUNCTION_CALL)
    // for an empty or malformed text or values out of range, setting nothing.
    void set(const Text& text, Nanos now);
    // Exactly 8 characters, "hh:mm:ss".
    Text text(Nanos now) const;

private:
    Nanos reading_at_set_{0};  // the reading when set
    Nanos set_at_{0};          // program time when set
};

}  // namespace zumplek
