/*
 * Checks a clock that is set to a text at one moment of program time and read as a text at
 * another. The tests pass both moments in themselves, so nothing waits and each reading is exact.
 * They cover rounding and the upper limit, the forms of text that a set accepts, and the refusal
 * of others by a FatalError that leaves the earlier setting in force.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console_errors.hpp"
#include "console/program_clock.hpp"

using namespace zumplek;
using namespace std::chrono_literals;

namespace {

Text text_of(const std::string& s) {
    return Text::from_bytes(s);
}
std::string reading(const ProgramClock& clock, Nanos now) {
    return std::string(clock.text(now).bytes());
}

constexpr Nanos SET_AT = 7s + 123ms;  // the program's clock does not start at the set

TEST(ProgramClockTest, ReadsToTheNearestSecondHalvesUp) {
    struct Case {
        Nanos after_set;
        const char* text;
    };
    const Case cases[] = {
        {0ns, "00:00:00"},
        {490ms, "00:00:00"},
        {500ms - 1ns, "00:00:00"},
        {500ms, "00:00:01"},
        {1s + 499ms, "00:00:01"},
        {59s + 500ms, "00:01:00"},
        {5min + 59s + 490ms, "00:05:59"},
        {5min + 59s + 500ms, "00:06:00"},
        {6min, "00:06:00"},
        {23h + 59min + 59s + 500ms, "24:00:00"},  // counts on past midnight
        {99h + 59min + 58s, "99:59:58"},
        {99h + 59min + 58s + 500ms, "99:59:59"},
        {99h + 59min + 59s + 600ms, "99:59:59"},  // and stays at the limit
        {1000h, "99:59:59"},
    };
    ProgramClock clock;
    clock.set("00:00:00"_t, SET_AT);
    for (const Case& c : cases) {
        EXPECT_EQ(reading(clock, SET_AT + c.after_set), c.text) << c.after_set.count();
    }
}

TEST(ProgramClockTest, StartsAtMidnightAtProgramTimeZero) {
    const ProgramClock clock;
    EXPECT_EQ(reading(clock, 0ns), "00:00:00");
    EXPECT_EQ(reading(clock, 1s + 500ms), "00:00:02");
}

TEST(ProgramClockTest, SetTakesTheTextAsItsReading) {
    struct Case {
        const char* given;
        const char* reads;
    };
    // Colon and point both separate, and seconds may be left out. A single-digit minute needs a
    // separator after it: "12:3:" is taken, "12:3" is refused below. Whatever follows the seconds
    // is ignored, so "01:02:034" reads 3 seconds.
    const Case cases[] = {
        {"00:00:00", "00:00:00"},  {"23:59:59", "23:59:59"}, {"1.2.3", "01:02:03"},
        {"1:02.3", "01:02:03"},    {"12:34", "12:34:00"},    {"7.05", "07:05:00"},
        {"12:3:", "12:03:00"},     {"1:2.", "01:02:00"},     {"01:02:03xyz", "01:02:03"},
        {"01:02:034", "01:02:03"}, {"1:2:3:4", "01:02:03"},
    };
    for (const Case& c : cases) {
        ProgramClock clock;
        clock.set(text_of(c.given), SET_AT);
        EXPECT_EQ(reading(clock, SET_AT), c.reads) << c.given;
    }
    // From there it advances with the program's clock.
    ProgramClock clock;
    clock.set("12:34:56"_t, SET_AT);
    EXPECT_EQ(reading(clock, SET_AT + 1h + 2min + 3s), "13:36:59");
    // A second set replaces the first along with its starting moment, so only the 10 s since then
    // count.
    clock.set("00:00:00"_t, SET_AT + 2h);
    EXPECT_EQ(reading(clock, SET_AT + 2h + 10s), "00:00:10");
}

TEST(ProgramClockTest, RefusesMalformedTextsAndSetsNothing) {
    const char* const refused[] = {
        "",         "24:00:00", "00:60:00", "00:00:60", "99:99:99",  // empty, out of range
        "1",        "12",       "12:",      "12:3",                  // too short
        "x1:02:03", " 1:02:03", "123:0:0",  "12-34-56", "12:x4:56",  // malformed
        "12:34:x6", "12:34x",   "12::56",   ":12:34",
    };
    for (const char* given : refused) {
        ProgramClock clock;
        clock.set("01:02:03"_t, 0ns);
        try {
            clock.set(text_of(given), SET_AT);
            // Reached only if set() returns without throwing; it does not end the test, so the
            // remaining texts are still tried.
            ADD_FAILURE() << '"' << given << "\" was taken";
        } catch (const FatalError& error) {
            EXPECT_STREQ(error.what(), ILLEGAL_FUNCTION_CALL);
        }
        // Read at the moment of the first set, so no time has passed and any trace of the refused
        // text would show.
        EXPECT_EQ(reading(clock, 0ns), "01:02:03") << given;
    }
}

}  // namespace
