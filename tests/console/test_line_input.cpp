// input_line from the prompt mark to the delivered text: the conversion rules, "Redo from
// start" and where it stands, where the cursor ends up; and the order of texts.
#include <gtest/gtest.h>

#include "console/line_conversion.hpp"
#include "support/scripted_keys.hpp"
#include "text/compare.hpp"

namespace zumplek::testing {
namespace {

struct ConversionCase {
    const char* line;
    std::optional<std::string> text;  // nothing: "Redo from start"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failing case prints as raw bytes.
std::ostream& operator<<(std::ostream& out, const ConversionCase& c) {
    return out << '[' << c.line << ']';
}

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, DeliversTheOneItemOfTheLine) {
    const auto text = convert_line(GetParam().line);
    // Ends the test when only one side holds a text, so the expected one is dereferenced below
    // only when both do.
    ASSERT_EQ(text.has_value(), GetParam().text.has_value());
    if (text) {
        EXPECT_EQ(text->bytes(), *GetParam().text);
    }
}

// Blanks around an unquoted item are dropped, those inside quotes are kept. A comma outside quotes
// refuses the line, even with nothing after it. Quotes count only when one opens the item. After
// the closing one only blanks may follow, so a doubled quote is refused too; if it is missing, the
// item runs to the end, trailing blank included.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConversionTest,
    ::testing::Values(
        ConversionCase{"", ""}, ConversionCase{"    ", ""}, ConversionCase{"  K  ", "K"},
        ConversionCase{"k", "k"}, ConversionCase{"He ", "He"},
        ConversionCase{"Kiss Anna", "Kiss Anna"}, ConversionCase{"Kiss, Anna", std::nullopt},
        ConversionCase{"Na,", std::nullopt}, ConversionCase{"\"Kiss, Anna\"", "Kiss, Anna"},
        ConversionCase{"  \" a, b \"   ", " a, b "},
        ConversionCase{"\"open quote, to the end ", "open quote, to the end "},
        ConversionCase{"\"", ""}, ConversionCase{"\"\"", ""},
        ConversionCase{"\"Fe\" x", std::nullopt}, ConversionCase{"\"Fe\"\"", std::nullopt},
        ConversionCase{"\"Fe\",", std::nullopt}, ConversionCase{"a\"b\" c", "a\"b\" c"},
        ConversionCase{"\x01\x7F\x82 ", "\x01\x7F\x82"}));

struct OrderCase {
    std::string first;
    std::string second;
    std::strong_ordering order;
};

TEST(CompareText, OrdersByUnsignedBytesThenByLength) {
    // The first differing byte decides, whatever the lengths: "b" follows "abc" since 98 is above
    // 97. Length counts only when one text begins the other.
    const OrderCase cases[] = {
        {"", "", std::strong_ordering::equal},
        {"", "a", std::strong_ordering::less},
        {"K", "k", std::strong_ordering::less},
        {"k", "K", std::strong_ordering::greater},
        {"He", "he", std::strong_ordering::less},
        {"He", "He ", std::strong_ordering::less},
        {"00:05:59", "00:06:00", std::strong_ordering::less},
        {"00:06:00", "00:06:00", std::strong_ordering::equal},
        {"00:06:01", "00:06:00", std::strong_ordering::greater},
        {"\x82", "z", std::strong_ordering::greater},  // é is 130, above every ASCII byte
        {"b", "abc", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        const Text first = Text::from_bytes(c.first);
        const Text second = Text::from_bytes(c.second);
        EXPECT_EQ(compare_text(first, second), c.order) << c.first << " vs " << c.second;
        EXPECT_EQ(first.bytes(), c.first) << "neither text is changed";
    }
}

class InputLineTest : public ::testing::Test {
protected:
    InputLineTest() { screen.foreground = 15; }
    Text read() { return read_line(screen, keys, bell, Text{}); }

    // Declared before keys, which is built from it: members are initialised in order of
    // declaration.
    ScreenState screen;
    ScriptedKeys keys{screen};
    CountingBell bell;
};

TEST_F(InputLineTest, PromptMarkPrecedesTheTypingAndTheLineEnds) {
    locate(screen, 21, 10);
    keys.slowly(typed("  K ")).slowly(ENTER);
    EXPECT_EQ(read(), "K"_t);
    // The mark stands in column 10 and a blank in 11. The blanks typed before the K stay on the
    // screen although the delivered text loses them.
    EXPECT_EQ(row_text(screen, 21), std::string(9, ' ') + "?   K");
    EXPECT_EQ(keys.reads[0].cursor_column, 12) << "the first character goes to column 12";
    EXPECT_EQ(screen.cursor_row, 22);
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(InputLineTest, PromptTextStandsBeforeTheMark) {
    locate(screen, 3, 1);
    keys.slowly(typed("x")).slowly(ENTER);
    EXPECT_EQ(read_line(screen, keys, bell, "Név"_t), "x"_t);
    EXPECT_EQ(row_utf8(screen, 3), "Név? x");
}

TEST_F(InputLineTest, CommaIsAnsweredWithRedoFromStartTwoRowsBelow) {
    locate(screen, 6, 1);
    put_char(screen, '#');  // row 6, kept as it was
    locate(screen, 5, 1);
    keys.slowly(typed("Kiss, Anna")).slowly(ENTER);
    // The same read() takes this second line: the first is refused for its comma, while here the
    // quotes protect it.
    keys.slowly(typed("\"Kiss, Anna\"")).slowly(ENTER);
    EXPECT_EQ(read(), "Kiss, Anna"_t);
    EXPECT_EQ(row_text(screen, 5), "? Kiss, Anna");
    EXPECT_EQ(row_text(screen, 6), "#");
    EXPECT_EQ(row_text(screen, 7), "Redo from start");
    EXPECT_EQ(row_text(screen, 8), "? \"Kiss, Anna\"");
    EXPECT_EQ(screen.cursor_row, 9);
}

TEST_F(InputLineTest, LineEndingInTheLastColumnEndsTwoRowsBelowItsLastRow) {
    locate(screen, 5, 1);
    // The mark and its blank take 2 columns, so 38 characters fill the row to column 40. The
    // cursor wraps to row 6, and Enter takes it on to 7.
    keys.slowly(typed(std::string(38, 'x'))).slowly(ENTER);
    read();
    EXPECT_EQ(row_text(screen, 6), "") << "the wrap wrote a blank there";
    EXPECT_EQ(screen.cursor_row, 7);
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(InputLineTest, EnterOnAnEarlierRowEndsTheLineBelowThatRow) {
    locate(screen, 5, 1);
    // 2 + 60 columns put 40 on row 5 and 22 on row 6. Home returns the cursor to row 5, and Enter
    // counts from there.
    keys.slowly(typed(std::string(60, 'q'))).slowly(pressed(Key::home)).slowly(ENTER);
    read();
    EXPECT_EQ(screen.cursor_row, 6) << "what is printed next writes over the line's last row";
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(InputLineTest, EnterOnTheLastRowScrolls) {
    locate(screen, 24, 1);
    keys.slowly(typed("Fe")).slowly(ENTER);
    EXPECT_EQ(read(), "Fe"_t);
    // The scroll has moved the typed line up from row 24.
    EXPECT_EQ(row_text(screen, 23), "? Fe");
    EXPECT_EQ(screen.cursor_row, 24);
}

TEST_F(InputLineTest, TypedAheadEnterEndsTheNextLineAtOnce) {
    locate(screen, 5, 1);
    // The first read must leave the second ENTER waiting, for the next read to take as an empty
    // line.
    keys.burst({KeyPress::typed('H'), ENTER, ENTER});
    EXPECT_EQ(read(), "H"_t);
    EXPECT_EQ(read(), Text{});
    EXPECT_TRUE(keys.all_read());
}

TEST_F(InputLineTest, RightArrowBlankStaysOnlyBeforeOtherCharacters) {
    locate(screen, 5, 1);
    // The arrow leaves a blank after the a. At the end of the line it is dropped as a trailing
    // blank; once b follows, it is part of the text.
    keys.slowly(typed("a")).slowly(pressed(Key::right)).slowly(ENTER);
    keys.slowly(typed("a")).slowly(pressed(Key::right)).slowly(typed("b")).slowly(ENTER);
    EXPECT_EQ(read(), "a"_t);
    EXPECT_EQ(read(), "a b"_t);
}

}  // namespace
}  // namespace zumplek::testing
