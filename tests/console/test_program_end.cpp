// The ends of the program: the stop report, the break, the fatal-error report and the closing
// steps, on the screen and with standard input or output redirected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_text.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;
using testing::FakePlatform;
using testing::row_utf8;

constexpr const char* STOP_LINE = "STOP in module ZUMPLEK  at address 1F4A:03C6";
constexpr const char* HIT_ANY_KEY = "Hit any key to return to system";

// A console on the fake platform, on the graphics screen, the way the quiz leaves it.
class ProgramEnd : public ::testing::Test {
protected:
    explicit ProgramEnd(ConsoleStreams streams = {}) : console_(platform_, streams) {
        console_.set_screen_mode(GRAPHICS_MODE);
        console_.clear_screen();
    }

    // The cursor and colour as the final prompt leaves them after the operator's Enter: the
    // greeting on row 17, typing drawn in black, the cursor at the start of row 18.
    void after_final_prompt() {
        console_.locate(17, 1);
        console_.set_color(14);
        console_.print_text("Szia, Anna!"_t, EndLine::yes);
        console_.set_color(0);
        console_.locate(18, 1);
    }

    int end_program_exit_code() {
        try {
            console_.end_program();
        } catch (const ProgramEnded& ended) {
            return ended.exit_code;
        }
        ADD_FAILURE() << "end_program returned";
        return -1;
    }

    const ScreenState& screen() { return console_.screen(); }

    FakePlatform platform_;
    Console console_;
};

TEST_F(ProgramEnd, StopReportStandsBelowTheFinalPromptAndAKeyEndsTheWait) {
    after_final_prompt();
    platform_.key_at(0ms);     // typed ahead: emptied before the wait
    platform_.key_at(100ms);   // during the pause: emptied too
    platform_.key_at(1500ms);  // the key that ends the wait
    platform_.key_at(9000ms);  // never read

    EXPECT_EQ(end_program_exit_code(), 0);

    EXPECT_EQ(row_utf8(screen(), 17), "Szia, Anna!");
    EXPECT_EQ(row_utf8(screen(), 18), "");
    EXPECT_EQ(row_utf8(screen(), 19), "");
    EXPECT_EQ(row_utf8(screen(), 20), std::string(STOP_LINE).substr(0, 40));
    EXPECT_EQ(row_utf8(screen(), 21), "03C6");
    EXPECT_EQ(row_utf8(screen(), 22), "");
    EXPECT_EQ(row_utf8(screen(), 23), HIT_ANY_KEY);
    EXPECT_EQ(row_utf8(screen(), 24), "");
    // Black would hide the texts: they show in light grey; the colour in force is kept.
    EXPECT_EQ(testing::cell_colour(screen(), 20, 1), 7);
    EXPECT_EQ(screen().foreground, 0);

    EXPECT_EQ(platform_.now(), 1500ms);
    EXPECT_EQ(platform_.events_left(), 1u);
    EXPECT_GE(platform_.frames_presented, 1);  // the message was shown before the wait
    EXPECT_EQ(screen().cursor_row, 24);        // the key was followed by a line end
    EXPECT_EQ(screen().cursor_column, 1);
}

TEST_F(ProgramEnd, TheReportsAreInTheColourInForce) {
    console_.set_color(12);
    console_.locate(3, 1);
    platform_.key_at(1s);
    EXPECT_EQ(end_program_exit_code(), 0);
    EXPECT_EQ(row_utf8(screen(), 5), std::string(STOP_LINE).substr(0, 40));
    EXPECT_EQ(testing::cell_colour(screen(), 5, 1), 12);
}

TEST_F(ProgramEnd, TheTonePlayerIsStoppedFirst) {
    console_.play_tone(500, 5);
    platform_.quit_at(10ms);
    EXPECT_EQ(end_program_exit_code(), 0);
    ASSERT_EQ(platform_.played.size(), 1u);
    ASSERT_FALSE(platform_.stops.empty());
    EXPECT_EQ(platform_.stops.front(), 0ms);  // before the pause, not after it
}

TEST_F(ProgramEnd, AQuitDuringTheWaitEndsAtOnce) {
    after_final_prompt();
    platform_.quit_at(700ms);
    platform_.key_at(5s);
    EXPECT_EQ(end_program_exit_code(), 0);
    EXPECT_EQ(platform_.now(), 700ms);
    EXPECT_EQ(row_utf8(screen(), 23), HIT_ANY_KEY);
}

TEST_F(ProgramEnd, AQuitDuringThePauseEndsAtOnce) {
    after_final_prompt();
    platform_.quit_at(50ms);
    EXPECT_EQ(end_program_exit_code(), 0);
    EXPECT_EQ(platform_.now(), 50ms);
}

TEST_F(ProgramEnd, ThePauseBeforeTheWaitIsAboutAFifthOfASecond) {
    platform_.key_at(199ms);  // before the pause ends: emptied
    platform_.key_at(201ms);  // after it: ends the wait
    EXPECT_EQ(end_program_exit_code(), 0);
    EXPECT_EQ(platform_.now(), 201ms);
    EXPECT_EQ(platform_.events_left(), 0u);
}

TEST_F(ProgramEnd, BreakStandsRightAfterTheTypedLineAndStaysReadable) {
    struct Case {
        int row;                            // where the typed line stands
        std::string typed;                  // the line as line input showed it
        std::vector<std::string> expected;  // rows from `first` on, after the end
        int first;
    };
    const std::string full(40, 'a');
    const Case cases[] = {
        {5, "Kiss An", {"Kiss An*Break*", HIT_ANY_KEY}, 5},
        {5, full, {full, "*Break*", HIT_ANY_KEY}, 5},
        // A continue prompt's row: "Hit any key" goes onto row 25, and the line end after the
        // key moves the whole screen up a row.
        {24, "xy", {"xy*Break*", HIT_ANY_KEY, ""}, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        console_.clear_screen();
        console_.locate(c.row, 1);
        console_.print_text(Text::from_bytes(c.typed), EndLine::no);
        platform_.key_at(platform_.now() + 1s);
        EXPECT_EQ(console_.end_after_break(), 0);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(row_utf8(screen(), c.first + static_cast<int>(i)), c.expected[i]);
    }
}

TEST_F(ProgramEnd, FatalErrorIsReportedWithItsOwnPositionAndExitCodeOne) {
    console_.locate(10, 1);
    platform_.key_at(1s);
    EXPECT_EQ(console_.end_after_fatal_error(ILLEGAL_FUNCTION_CALL), 1);
    // 62 characters: the console output wraps after column 40.
    const std::string line = "Illegal function call in module ZUMPLEK  at address 1F4A:1D72";
    EXPECT_EQ(row_utf8(screen(), 11), "Illegal function call in module ZUMPLEK");
    EXPECT_EQ(row_utf8(screen(), 12), line.substr(40));
    EXPECT_EQ(row_utf8(screen(), 13), "");
    EXPECT_EQ(row_utf8(screen(), 14), HIT_ANY_KEY);
    EXPECT_EQ(platform_.now(), 1s);
}

TEST_F(ProgramEnd, AQuitDuringAFatalErrorsWaitKeepsItsExitCode) {
    platform_.quit_at(500ms);
    EXPECT_EQ(console_.end_after_fatal_error(ILLEGAL_FUNCTION_CALL), 1);
    EXPECT_EQ(platform_.now(), 500ms);
}

TEST_F(ProgramEnd, ReportsFromTheLastRowsMoveTheScreenUpAndStayReadable) {
    console_.locate(23, 1);
    console_.print_text("kept"_t, EndLine::no);
    console_.locate(25, 5);
    platform_.key_at(1s);
    EXPECT_EQ(end_program_exit_code(), 0);
    // Every line end from row 25 moves all 25 rows up: nothing is written over.
    EXPECT_EQ(row_utf8(screen(), 17), "kept");
    EXPECT_EQ(row_utf8(screen(), 19), "");
    EXPECT_EQ(row_utf8(screen(), 20), "");
    EXPECT_EQ(row_utf8(screen(), 21), std::string(STOP_LINE).substr(0, 40));
    EXPECT_EQ(row_utf8(screen(), 22), "03C6");
    EXPECT_EQ(row_utf8(screen(), 23), "");
    EXPECT_EQ(row_utf8(screen(), 24), HIT_ANY_KEY);
    EXPECT_EQ(row_utf8(screen(), 25), "");
}

TEST_F(ProgramEnd, AQuitEndsWithoutAnyText) {
    console_.play_tone(500, 5);
    EXPECT_EQ(console_.end_after_quit(), 0);
    EXPECT_FALSE(platform_.stops.empty());
    for (int row = 1; row <= TEXT_ROWS; ++row) EXPECT_EQ(row_utf8(screen(), row), "") << row;
    EXPECT_EQ(platform_.now(), 0ms);
}

// Standard output redirected to a file: the texts go there, and no key is awaited.
struct TempOutputFile {
    TempOutputFile() : file(std::tmpfile()) {}
    ~TempOutputFile() { std::fclose(file); }
    std::string written() const {
        std::rewind(file);
        std::string out;
        for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
        return out;
    }
    std::FILE* file;
};

ConsoleStreams output_to(std::FILE* file) {
    ConsoleStreams s;
    s.output_redirected = true;
    s.output = file;
    return s;
}

class RedirectedOutputEnd : protected TempOutputFile, public ProgramEnd {
protected:
    RedirectedOutputEnd() : ProgramEnd(output_to(file)) {}
};

TEST_F(RedirectedOutputEnd, StopReportGoesToTheFile) {
    after_final_prompt();
    platform_.key_at(1s);
    EXPECT_EQ(end_program_exit_code(), 0);
    EXPECT_EQ(written(), std::string("\n\n") + STOP_LINE + "\n");
    EXPECT_EQ(platform_.now(), 0ms);
    EXPECT_EQ(platform_.events_left(), 1u);
    EXPECT_EQ(row_utf8(screen(), 20), "");
}

TEST_F(RedirectedOutputEnd, BreakAndFatalErrorGoToTheFile) {
    EXPECT_EQ(console_.end_after_break(), 0);
    EXPECT_EQ(console_.end_after_fatal_error(INPUT_PAST_END_OF_FILE), 1);
    EXPECT_EQ(written(),
              "*Break*\nInput past end of file in module ZUMPLEK  at address 1F4A:2B18\n");
}

// Standard input redirected: the report is on the screen, and no key is awaited.
class RedirectedInputEnd : public ProgramEnd {
protected:
    RedirectedInputEnd() : ProgramEnd(streams()) {}
    static ConsoleStreams streams() {
        ConsoleStreams s;
        s.input_redirected = true;
        return s;
    }
};

TEST_F(RedirectedInputEnd, InputPastEndOfFileIsShownWithoutTheWait) {
    console_.locate(3, 10);
    platform_.key_at(1s);
    EXPECT_EQ(console_.end_after_fatal_error(INPUT_PAST_END_OF_FILE), 1);
    const std::string line = "Input past end of file in module ZUMPLEK  at address 1F4A:2B18";
    EXPECT_EQ(row_utf8(screen(), 4), line.substr(0, 40));
    EXPECT_EQ(row_utf8(screen(), 5), line.substr(40));
    for (int row = 6; row <= TEXT_ROWS; ++row) EXPECT_EQ(row_utf8(screen(), row), "") << row;
    EXPECT_EQ(platform_.now(), 0ms);
    EXPECT_EQ(platform_.events_left(), 1u);
}

}  // namespace
}  // namespace zumplek
