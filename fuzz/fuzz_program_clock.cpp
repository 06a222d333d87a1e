// set_clock's parser on any text. Promises checked: either Illegal function call, with the
// clock's reading left as it was, or a reading whose text is eight characters "hh:mm:ss"
// within 00:00:00..23:59:59 that, set again, gives the same reading.
#include <cstdint>
#include <string_view>

#include "console/console_errors.hpp"
#include "console/program_clock.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumplek;
    using fuzz::check;
    const Text earlier = Text::from_bytes("01:02:03");
    const Nanos now(0);
    ProgramClock clock;
    clock.set(earlier, now);
    const Text text = Text::from_bytes({reinterpret_cast<const char*>(data), size});
    try {
        clock.set(text, now);
    } catch (const FatalError& error) {
        check(std::string_view(error.what()) == ILLEGAL_FUNCTION_CALL,
              "a bad time is an illegal function call");
        check(clock.text(now) == earlier, "a bad time sets nothing");
        return 0;
    }
    const Text reading = clock.text(now);
    check(reading.size() == 8 && reading[2] == ':' && reading[5] == ':',
          "the reading reads hh:mm:ss");
    const auto field = [&](std::size_t at) {
        return (reading[at] - '0') * 10 + reading[at + 1] - '0';
    };
    check(field(0) <= 23 && field(3) <= 59 && field(6) <= 59, "the reading is a time of day");
    ProgramClock again;
    again.set(reading, now);
    check(again.text(now) == reading, "the reading round-trips through set");
    return 0;
}
