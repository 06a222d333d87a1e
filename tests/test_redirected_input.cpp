// Lines read from a redirected standard input: the bytes as keys through the same editor,
// the three line ends, UTF-8 mapped as typing is, and the end of the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "console/console_errors.hpp"
#include "console/redirected_input.hpp"
#include "support/scripted_keys.hpp"

namespace zumplek::testing {
namespace {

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

class RedirectedInputTest : public ::testing::Test {
protected:
    RedirectedInputTest() {
        screen.foreground = 15;
        locate(screen, 3, 1);
    }
    // The whole input at once, then its end.
    void give(std::string_view bytes) {
        pipe.write(bytes);
        pipe.close_writing();
    }
    Text read() { return read_line(screen, input, bell, Text{}); }

    ScreenState screen;
    Pipe pipe;
    RedirectedInput input{pipe.read_end};
    CountingBell bell;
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
    EXPECT_EQ(row_text(screen, 3), "?   Kiss, Anna");
    EXPECT_EQ(row_text(screen, 5), "Redo from start");
    EXPECT_EQ(row_text(screen, 6), "? Na");
    EXPECT_EQ(screen.cursor_row, 7);
}

TEST_F(RedirectedInputTest, InputEndingInsideALineStopsTheProgram) {
    give("Fe\nHg");
    EXPECT_EQ(read(), "Fe"_t);
    EXPECT_THROW(read(), FatalError);
    EXPECT_EQ(row_text(screen, 4), "? Hg") << "what was read is shown";
}

TEST_F(RedirectedInputTest, Utf8IsMappedAsTypedText) {
    // ő becomes ö; a lone 0x82 is not UTF-8 and stands for é; € has no form (the bell);
    // ♪ is only the symbol of code 13 and must not end the line.
    give("B\xC5\x91 \x82\xE2\x82\xAC\xE2\x99\xAA!\n");
    EXPECT_EQ(read(), Text::from_bytes("B\x94 \x82!"));
    EXPECT_EQ(bell.rings, 2);
    EXPECT_EQ(row_utf8(screen, 3), "? Bö é!");
}

TEST_F(RedirectedInputTest, SequencesAndLineEndsSplitBetweenReadsStayWhole) {
    pipe.write("a\xC5");
    EXPECT_EQ(input.next_key(), KeyPress::typed('a'));
    EXPECT_FALSE(input.key_waiting()) << "the cut sequence waits for its second byte";
    pipe.write("\x91\r");
    EXPECT_EQ(input.next_key(), KeyPress::typed(0x94, U'ő'));
    EXPECT_EQ(input.next_key(), KeyPress::typed(13));
    pipe.write("\nb");
    pipe.close_writing();
    EXPECT_EQ(input.next_key(), KeyPress::typed('b')) << "the line feed after CR adds nothing";
    EXPECT_THROW(input.next_key(), FatalError);
}

TEST_F(RedirectedInputTest, KeysOfAChunkWaitTogether) {
    pipe.write("abc");
    EXPECT_FALSE(input.key_waiting()) << "nothing is read before a key is asked for";
    EXPECT_EQ(input.next_key(), KeyPress::typed('a'));
    EXPECT_TRUE(input.key_waiting());
    input.discard_waiting();
    EXPECT_FALSE(input.key_waiting());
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
