// The headless backend plays a script against a real console: the keys of one line arrive
// together, time passes only through `wait` lines and the program's own waiting, snapshots
// show what the pupil sees, and the end of the script closes the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "console/screen.hpp"
#include "platform/headless/headless_platform.hpp"
#include "support/png_read.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

KeyPress typed(char c) {
    return KeyPress::typed(static_cast<std::uint8_t>(c));
}

// The key of an event that must be a key press.
KeyPress key_of(const std::optional<InputEvent>& event) {
    if (!event || event->kind != InputEvent::Kind::key) {
        ADD_FAILURE() << "no key";
        return {};
    }
    return event->key;
}

class HeadlessTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return (dir_.path() / name).string(); }

    std::unique_ptr<Platform> platform(const std::string& script) const {
        return make_headless_platform({parse_script(script, "test.script"), std::nullopt});
    }

    testing::TempDir dir_;
};

TEST_F(HeadlessTest, TheKeysOfOneLineAllWaitBeforeTheNextLineRuns) {
    const auto headless = platform("type ab\nkey Enter Ctrl+C\n");

    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), typed('a'));
    // The rest of the line waits already; the next line has not run.
    EXPECT_EQ(key_of(headless->wait_event(0ns)), typed('b'));
    // Looking for waiting keys does not move the script on.
    EXPECT_EQ(headless->wait_event(0ns), std::nullopt);
    EXPECT_EQ(headless->wait_event(0ns), std::nullopt);
    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), KeyPress::pressed(Key::enter));
    EXPECT_EQ(key_of(headless->wait_event(0ns)), KeyPress::with_symbol('c', {false, true, false}));
    EXPECT_EQ(headless->wait_event(0ns), std::nullopt);
    EXPECT_EQ(headless->now(), nanoseconds(0));
}

TEST_F(HeadlessTest, TimePassesOnlyThroughWaitLinesAndTheProgramsOwnWaiting) {
    const auto headless = platform("wait 359.5\ntype x\nwait 0.001\nkey Enter\nwait 3\ntype y\n");

    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), typed('x'));
    EXPECT_EQ(headless->now(), nanoseconds(359'500'000'000));
    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), KeyPress::pressed(Key::enter));
    EXPECT_EQ(headless->now(), nanoseconds(359'501'000'000));

    // The program sleeps to a deadline: the clock goes exactly there and the script stays.
    EXPECT_EQ(headless->wait_event(headless->now() + 2'000'000'001ns), std::nullopt);
    EXPECT_EQ(headless->now(), nanoseconds(361'501'000'001));
    EXPECT_EQ(headless->wait_event(headless->now()), std::nullopt);
    // A deadline already past leaves the clock where it is.
    EXPECT_EQ(headless->wait_event(nanoseconds(5)), std::nullopt);
    EXPECT_EQ(headless->now(), nanoseconds(361'501'000'001));

    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), typed('y'));
    EXPECT_EQ(headless->now(), nanoseconds(364'501'000'001));
}

TEST_F(HeadlessTest, KeysTypedBeforeTheProgramSleepsComeInDuringTheSleep) {
    const auto headless = platform("type abc\n");
    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), typed('a'));  // "b" and "c" still wait
    EXPECT_EQ(key_of(headless->wait_event(1s)), typed('b'));
    EXPECT_EQ(key_of(headless->wait_event(1s)), typed('c'));
    EXPECT_EQ(headless->wait_event(1s), std::nullopt);
    EXPECT_EQ(headless->now(), 1s);
}

TEST_F(HeadlessTest, ASnapshotIsTheScreenAsThePupilSeesIt) {
    const std::string before = file("before.png");
    const std::string title = file("title.png");
    const auto headless =
        platform("snapshot " + before + "\ntype x\nsnapshot " + title + "\nkey Enter\n");

    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), typed('x'));  // nothing presented yet
    ScreenState screen;
    set_screen_mode(screen, 7);
    set_color(screen, 14, 1);
    locate(screen, 12, 13);
    print_text(screen, "Z U M P L E K"_t, EndLine::yes);
    draw_rectangle(screen, 10, 10, 100, 50, 4, Fill::filled);
    const Frame expected = render_frame(screen);
    headless->present(expected);
    EXPECT_EQ(key_of(headless->wait_event(std::nullopt)), KeyPress::pressed(Key::enter));

    std::string error;
    RgbImage image;
    ASSERT_TRUE(read_png(before, image, error)) << error;
    ASSERT_EQ(image.width, Frame::WIDTH);
    ASSERT_EQ(image.height, Frame::HEIGHT);
    for (const Rgb& pixel : image.pixels) ASSERT_EQ(pixel, (Rgb{0, 0, 0}));

    ASSERT_TRUE(read_png(title, image, error)) << error;
    ASSERT_EQ(image.width, Frame::WIDTH);
    ASSERT_EQ(image.height, Frame::HEIGHT);
    int lit = 0;
    for (int y = 0; y < Frame::HEIGHT; ++y) {
        for (int x = 0; x < Frame::WIDTH; ++x) {
            const std::uint8_t number =
                expected.pixels[static_cast<std::size_t>(y * Frame::WIDTH + x)];
            ASSERT_EQ(image.at(x, y), expected.palette[number]) << "at " << x << ", " << y;
            lit += number == 14 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 13 * 10);  // the title's letters are there, in yellow
}

TEST_F(HeadlessTest, ASnapshotThatCannotBeWrittenNamesTheFile) {
    const std::string path = file("no such folder/shot.png");
    const auto headless = platform("snapshot " + path + "\ntype x\n");
    try {
        headless->wait_event(std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos)
            << error.what();
    }
}

TEST_F(HeadlessTest, TheEndOfTheScriptClosesTheProgramLikeAClosedWindow) {
    const auto headless = platform("type k\nwait 1\n");
    Console console(*headless, ConsoleStreams{});

    ::testing::internal::CaptureStderr();
    EXPECT_THROW(console.input_line(Text{}), QuitRequested);  // "k", then the end
    EXPECT_TRUE(console.quit_requested());
    EXPECT_EQ(headless->now(), 1s);  // the script's last wait was played first
    // Quit at every later call, whatever the deadline; the notice is written once.
    for (const std::optional<Nanos> deadline : {std::optional<Nanos>{}, std::optional<Nanos>{5s}}) {
        const auto event = headless->wait_event(deadline);
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind, InputEvent::Kind::quit);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zumplek: the script test.script has ended; closing as if the window were closed\n");
}

TEST_F(HeadlessTest, KeysOfTheLastLineAreAllDeliveredBeforeTheEnd) {
    const auto headless = platform("type ab\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(headless->wait_event(std::nullopt)->key, typed('a'));
    EXPECT_EQ(headless->wait_event(0s)->key, typed('b'));
    EXPECT_EQ(headless->wait_event(0s), std::nullopt);
    EXPECT_EQ(headless->wait_event(std::nullopt)->kind, InputEvent::Kind::quit);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(HeadlessTest, ATerminationSignalIsAQuit) {
    const auto headless = platform("type a\n");
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    // The watcher thread takes the signal; the platform answers quit from then on.
    std::optional<InputEvent> event;
    for (int tries = 0; tries < 10'000; ++tries) {
        event = headless->wait_event(0s);
        if (event) break;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, InputEvent::Kind::quit);
    EXPECT_EQ(headless->wait_event(std::nullopt)->kind, InputEvent::Kind::quit);
}

TEST_F(HeadlessTest, ACaptureFileThatCannotBeCreatedFailsAtStart) {
    const std::string path = file("missing/capture.wav");
    try {
        make_headless_platform({parse_script("type a\n", "t.script"), path});
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write the sound capture " + path + ": No such file or directory");
    }
}

}  // namespace
}  // namespace zumplek
