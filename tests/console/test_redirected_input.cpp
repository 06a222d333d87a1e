// Lines read from a redirected standard input, which the platform reads as a key source: the
// bytes as keys through the same editor, the three line ends, UTF-8 mapped as typing is, and
// the end of the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "platform/files/redirected_input.hpp"
#include "platform/headless/headless_platform.hpp"
#include "support/quiz_fixture.hpp"
#include "support/screen_text.hpp"

namespace zumplek::testing {
namespace {

using namespace std::chrono_literals;

// A pipe whose reading end is the redirected input.
class Pipe {
public:
    Pipe() {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        read_end = ends[0];
        write_end_ = ends[1];
    }
    ~Pipe() {
        close_writing();
        ::close(read_end);
    }
    void write(std::string_view bytes) {
        if (::write(write_end_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("short write");
    }
    void close_writing() {
        if (write_end_ >= 0) ::close(write_end_);
        write_end_ = -1;
    }
    int read_end = -1;

private:
    int write_end_ = -1;
};

// A console on the headless platform, whose keys come from the pipe.
class RedirectedInputTest : public ::testing::Test {
protected:
    RedirectedInputTest() {
        console.set_color(15);
        console.locate(3, 1);
    }
    // The whole input at once, then its end.
    void give(std::string_view bytes) {
        pipe.write(bytes);
        pipe.close_writing();
    }
    Text read() { return console.input_line(Text{}); }
    const ScreenState& screen() const { return console.screen(); }
    // The bells rung: tones of the bell's pitch, about 800 Hz.
    long bells() const {
        return std::count_if(platform.tones.begin(), platform.tones.end(),
                             [](const ToneSegment& t) { return t.divisor == TIMER_HZ / 800; });
    }
    static std::optional<KeyPress> key_of(const std::optional<InputEvent>& event) {
        if (!event || event->kind != InputEvent::Kind::key) return std::nullopt;
        return event->key;
    }

    Pipe pipe;
    RecordingPlatform platform{make_headless_platform(
        HeadlessOptions{Script{"empty.script", {}}, std::nullopt, pipe.read_end})};
    Console console{platform, ConsoleStreams{.input_redirected = true}};
};

TEST_F(RedirectedInputTest, EachLineEndIsOneEnter) {
    give("a\nb\r\nc\rd\n\ne\n");
    for (const std::string_view expected : {"a", "b", "c", "d", "", "e"})
        EXPECT_EQ(read().bytes(), expected);
    try {
        read();
        FAIL() << "the input has ended";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), INPUT_PAST_END_OF_FILE);
    }
}

TEST_F(RedirectedInputTest, LinesAreEchoedAndEditedLikeTyping) {
    give("  Kiss, Anna\nNab\x08\n");
    EXPECT_EQ(read(), "Na"_t) << "the control byte 8 is Backspace";
    EXPECT_EQ(row_text(screen(), 3), "?   Kiss, Anna");
    EXPECT_EQ(row_text(screen(), 5), "Redo from start");
    EXPECT_EQ(row_text(screen(), 6), "? Na");
    EXPECT_EQ(screen().cursor_row, 7);
}

TEST_F(RedirectedInputTest, InputEndingInsideALineStopsTheProgram) {
    give("Fe\nHg");
    EXPECT_EQ(read(), "Fe"_t);
    EXPECT_THROW(read(), FatalError);
    EXPECT_EQ(row_text(screen(), 4), "? Hg") << "what was read is shown";
}

TEST_F(RedirectedInputTest, Utf8IsMappedAsTypedText) {
    // ő becomes ö; a lone 0x82 is not UTF-8 and stands for é; € has no form (the bell);
    // ♪ is only the symbol of code 13 and must not end the line.
    give("B\xC5\x91 \x82\xE2\x82\xAC\xE2\x99\xAA!\n");
    EXPECT_EQ(read(), Text::from_bytes("B\x94 \x82!"));
    EXPECT_EQ(bells(), 2);
    EXPECT_EQ(row_utf8(screen(), 3), "? Bö é!");
}

TEST_F(RedirectedInputTest, SequencesAndLineEndsSplitBetweenReadsStayWhole) {
    pipe.write("a\xC5");
    EXPECT_EQ(key_of(platform.wait_event(std::nullopt)), KeyPress::typed('a'));
    EXPECT_EQ(platform.wait_event(0ns), std::nullopt)
        << "the cut sequence waits for its second byte";
    pipe.write("\x91\r");
    EXPECT_EQ(key_of(platform.wait_event(std::nullopt)), KeyPress::typed(0x94, U'ő'));
    EXPECT_EQ(key_of(platform.wait_event(std::nullopt)), KeyPress::typed(13));
    pipe.write("\nb");
    pipe.close_writing();
    EXPECT_EQ(key_of(platform.wait_event(std::nullopt)), KeyPress::typed('b'))
        << "the line feed after CR adds nothing";
    for (int again = 0; again < 2; ++again) {
        const std::optional<InputEvent> end = platform.wait_event(std::nullopt);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->kind, InputEvent::Kind::input_ended);
    }
    EXPECT_EQ(platform.wait_event(0ns), std::nullopt) << "a wait with a deadline is no read";
}

TEST_F(RedirectedInputTest, KeysOfAChunkWaitTogether) {
    pipe.write("abc");
    EXPECT_EQ(platform.wait_event(0ns), std::nullopt)
        << "nothing is read before a key is asked for";
    EXPECT_EQ(key_of(platform.wait_event(std::nullopt)), KeyPress::typed('a'));
    EXPECT_EQ(key_of(platform.wait_event(0ns)), KeyPress::typed('b'));
}

TEST_F(RedirectedInputTest, ABreakDropsWhatWasReadAhead) {
    give(
        "ab\x03"
        "cd\n");
    EXPECT_THROW(read(), BreakRequested);
    EXPECT_THROW(read(), FatalError) << "the line after the break went with it";
}

TEST_F(RedirectedInputTest, ATerminationSignalEndsTheWaitOnASilentPipe) {
    pipe.write("Anna");  // no line end, and the pipe stays open
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    // Asleep in poll() on the input and the signals: the signal's watcher wakes it.
    EXPECT_THROW(read(), QuitRequested);
    EXPECT_TRUE(console.quit_requested());
}

TEST(IsRedirected, OnlyRegularFilesAndPipes) {
    Pipe pipe;
    EXPECT_TRUE(is_redirected(pipe.read_end));
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(is_redirected(fileno(file)));
    std::fclose(file);
    const int null_device = ::open("/dev/null", O_RDONLY);
    EXPECT_FALSE(is_redirected(null_device));
    ::close(null_device);
    EXPECT_FALSE(is_redirected(-1));
}

}  // namespace
}  // namespace zumplek::testing
