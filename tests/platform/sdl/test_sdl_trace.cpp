// The SDL backend's opt-in timing trace, on SDL's dummy drivers: the first frame is noted once,
// and a key is timed from its event to the present that follows it, on the monotonic clock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

// Both tests choose SDL's dummy drivers, then open the platform with a trace path as its third
// option. The first presents frames around one pushed text event, lets the platform go out of
// scope and only then reads the file back through lines_of. Its monotonic_ns readings before and
// after the platform's life bracket the times in the trace. The second expects opening to throw
// when the trace's folder does not exist.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The steady clock's epoch is arbitrary, so the result means something only beside other readings
// of that clock.
std::int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(SdlTrace, NotesTheFirstFrameOnceAndTimesAKeyToItsFrame) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::TempDir dir;
    const auto path = dir.path() / "trace.txt";
    const std::int64_t before = monotonic_ns();
    {
        auto platform = make_sdl_platform({false, std::nullopt, path.string()});
        const Frame frame{};
        platform->present(frame);
        platform->present(frame);  // a second frame with no key before it adds nothing

        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        // SDL ticks are milliseconds on SDL's own count, so this stamp is compared only with
        // ticks_ms, not with the nanosecond fields.
        typed.text.timestamp = SDL_GetTicks();
        typed.text.text[0] = 'a';
        ASSERT_EQ(SDL_PushEvent(&typed), 1);
        // The event is already queued, so a deadline of now is enough. The key must be taken
        // before the next present, which completes its line.
        const auto event = platform->wait_event(platform->now());
        ASSERT_TRUE(event && event->kind == InputEvent::Kind::key);
        platform->present(frame);
    }
    const std::int64_t after = monotonic_ns();

    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 2u) << "one first frame and one key";
    std::istringstream first(lines[0]);
    std::string word;
    std::int64_t first_ns = 0;
    // A missing or malformed number leaves first_ns at 0, which the check against before then
    // catches.
    first >> word >> first_ns;
    EXPECT_EQ(word, "first_present");
    EXPECT_GE(first_ns, before);
    EXPECT_LE(first_ns, after);

    std::istringstream key(lines[1]);
    std::uint64_t timestamp_ms = 0, ticks_ms = 0;
    std::int64_t taken_ns = 0, present_ns = 0;
    key >> word >> timestamp_ms >> taken_ns >> present_ns >> ticks_ms;
    // Extraction fails if one of the four numbers is missing or malformed; further fields after
    // them would go unnoticed.
    ASSERT_FALSE(key.fail()) << lines[1];
    EXPECT_EQ(word, "key");
    EXPECT_GE(taken_ns, first_ns);
    EXPECT_GE(present_ns, taken_ns);
    EXPECT_LE(present_ns, after);
    EXPECT_GE(ticks_ms, timestamp_ms);
}

TEST(SdlTrace, AnUnwritableTraceFailsAtTheStart) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::TempDir dir;
    const std::string path = (dir.path() / "no_such_folder" / "trace.txt").string();
    try {
        make_sdl_platform({false, std::nullopt, path});
        FAIL() << "the platform opened with an unwritable trace";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace zumplek
