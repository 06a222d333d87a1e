/*
 * Drives the screen functions directly on a plain ScreenState, with no console or platform in
 * between, and reads the results back from its pixels and cursor. The pixels hold colour numbers,
 * one per point, and text exists only as glyphs drawn into them, so the row and cell helpers
 * recover characters from the picture. Text positions count from 1 and pixel positions from 0,
 * with eight pixels to a cell each way. A cursor column of 41 means the row is full and the move
 * to the next row is still pending. The tests clear the `changed` flag before a call when they
 * need to see whether that call altered the screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_errors.hpp"
#include "console/font.hpp"
#include "console/screen.hpp"
#include "support/screen_text.hpp"

namespace zumplek {
namespace {

using testing::cell_code;
using testing::cell_colour;
using testing::cell_pixel;
using testing::row_text;

// The length must not be negative: the cast to an unsigned size would turn it into a huge count.
std::string run(int length, char letter) {
    return std::string(static_cast<std::size_t>(length), letter);
}

Text bytes(const std::string& s) {
    return Text::from_bytes(s);
}

// Pixels lie row after row, so with 320 to a row the point (3, 2) is element 2 * 320 + 3 = 643.
// Nothing checks the range; callers keep x and y on the screen.
int pixel_at(const ScreenState& screen, int x, int y) {
    return screen.pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
}

// Counts stored colour numbers, not visible colours: a new background leaves every count as it
// was, because it only changes the palette.
int count_pixels(const ScreenState& screen, int colour) {
    int n = 0;
    for (const auto p : screen.pixels) n += p == colour;
    return n;
}

// Leaves out `changed` on purpose of the comparison: drawing and undoing the cursor mark gives the
// same state even though the flag may have been set on the way. Tests that care about the flag
// check it separately.
bool same_state(const ScreenState& a, const ScreenState& b) {
    return a.pixels == b.pixels && a.background == b.background && a.foreground == b.foreground &&
           a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column &&
           a.mode_selected == b.mode_selected;
}

// A selected screen as the quiz has it after its first two calls.
class Screen : public ::testing::Test {
protected:
    // The mode selection comes last because the first one resets the colours to 15 on 0 and the
    // cursor to row 1, column 1. Tests rely on these starting values without setting them.
    Screen() {
        clear_screen(screen);
        set_screen_mode(screen, GRAPHICS_MODE);
    }
    ScreenState screen;
};

// Needs its own state, since the fixture's screen already has its mode selected. The fields start
// with values unlike the expected ones, so a field that the selection failed to reset would show.
TEST_F(Screen, FirstModeSelectionClearsAndSetsWhiteOnBlack) {
    ScreenState fresh;
    fresh.pixels.fill(9);
    fresh.background = 3;
    fresh.foreground = 2;
    fresh.cursor_row = 7;
    set_screen_mode(fresh, GRAPHICS_MODE);
    EXPECT_EQ(count_pixels(fresh, 0), SCREEN_WIDTH * SCREEN_HEIGHT);
    EXPECT_EQ(fresh.background, 0);
    EXPECT_EQ(fresh.foreground, 15);
    EXPECT_EQ(fresh.cursor_row, 1);
    EXPECT_EQ(fresh.cursor_column, 1);
    EXPECT_TRUE(fresh.mode_selected);
}

// Colours, pixels and cursor all differ here from what a first selection sets, so a repeated reset
// would be noticed in any of them.
TEST_F(Screen, SecondModeSelectionChangesNothing) {
    set_color(screen, 5, 14);
    draw_rectangle(screen, 10, 10, 50, 50, 3, Fill::filled);
    locate(screen, 12, 7);
    print_text(screen, bytes("ABC"), EndLine::no);
    const ScreenState before = screen;
    screen.changed = false;
    set_screen_mode(screen, GRAPHICS_MODE);
    EXPECT_TRUE(same_state(screen, before));
    EXPECT_FALSE(screen.changed);
}

// The placing rule: each item is placed as a whole unless it is longer than a row.
TEST_F(Screen, PlacingRule) {
    struct Item {
        int length;
        char letter;
        EndLine end;
    };
    struct Case {
        const char* name;
        int column;
        std::vector<Item> items;
        int row_after, column_after;
        std::vector<std::string> rows;  // rows 1.. as text
    };
    // The cursor after each case shows which rule applied. The 12-letter name from column 11 fills
    // columns 11 to 22; only 18 cells remain, so the 22 letters go to row 2 and end at column 23.
    // The 90 letters from column 5 leave row 1 empty, because a text too long for a row also
    // starts on a fresh one, then fill rows 2 and 3 and put 10 on row 4.
    const Case cases[] = {
        {"40 bytes with line end", 1, {{40, 'A', EndLine::yes}}, 2, 1, {run(40, 'A'), ""}},
        {"40 bytes without line end", 1, {{40, 'A', EndLine::no}}, 1, 41, {run(40, 'A'), ""}},
        {"next item after a full row begins the next row",
         1,
         {{40, 'A', EndLine::no}, {3, 'B', EndLine::no}},
         2,
         4,
         {run(40, 'A'), "BBB", ""}},
        {"name fits from column 11, next text from column 23 does not",
         11,
         {{12, 'N', EndLine::no}, {22, 'T', EndLine::no}},
         2,
         23,
         {run(10, ' ') + run(12, 'N'), run(22, 'T'), ""}},
        {"exactly the free cells from column 21",
         21,
         {{20, 'F', EndLine::no}},
         1,
         41,
         {run(20, ' ') + run(20, 'F'), ""}},
        {"longer than a row from column 1",
         1,
         {{90, 'L', EndLine::no}},
         3,
         11,
         {run(40, 'L'), run(40, 'L'), run(10, 'L'), ""}},
        {"longer than a row from column 5",
         5,
         {{90, 'L', EndLine::no}},
         4,
         11,
         {"", run(40, 'L'), run(40, 'L'), run(10, 'L')}},
        {"empty text past the edge draws nothing and does not move",
         1,
         {{40, 'A', EndLine::no}, {0, 'E', EndLine::no}},
         1,
         41,
         {run(40, 'A'), ""}},
        {"empty text with line end is a line end", 7, {{0, 'E', EndLine::yes}}, 2, 1, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen(screen);
        locate(screen, 1, c.column);
        // The items are printed without moving the cursor in between, so each one is placed from
        // where the previous one ended.
        for (const Item& item : c.items)
            print_text(screen, bytes(run(item.length, item.letter)), item.end);
        EXPECT_EQ(screen.cursor_row, c.row_after);
        EXPECT_EQ(screen.cursor_column, c.column_after);
        // The empty last row in many cases proves that nothing spilled over; rows beyond the
        // listed ones are not checked.
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(row_text(screen, static_cast<int>(r) + 1), c.rows[r]) << "row " << r + 1;
    }
}

// After 40 letters the cursor is at column 41 with the line change pending. Locating must cancel
// it, or the X would land on a new row instead of row 5.
TEST_F(Screen, LocateMovesACursorThatPassedTheEdge) {
    print_text(screen, bytes(run(40, 'A')), EndLine::no);
    locate(screen, 5, 3);
    print_text(screen, bytes("X"), EndLine::no);
    EXPECT_EQ(row_text(screen, 2), "");
    EXPECT_EQ(row_text(screen, 5), "  X");
}

TEST_F(Screen, NumbersArePlacedWithBothBlanks) {
    struct Case {
        double value;
        int row_after, column_after;
        std::string row1, row2;
    };
    // A number takes a sign cell, its digits and a blank after them. The 7 needs 3 cells and
    // exactly fills columns 38 to 40, leaving the cursor at 41; its last blank does not show in
    // the row's text.
    const Case cases[] = {
        {12, 2, 5, "", " 12"},  // 4 cells do not fit in the 3 from column 38
        {7, 1, 41, run(37, ' ') + " 7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        clear_screen(screen);
        locate(screen, 1, 38);
        print_number(screen, c.value, EndLine::no);
        EXPECT_EQ(screen.cursor_row, c.row_after);
        EXPECT_EQ(screen.cursor_column, c.column_after);
        EXPECT_EQ(row_text(screen, 1), c.row1);
        EXPECT_EQ(row_text(screen, 2), c.row2);
    }
    clear_screen(screen);
    print_number(screen, 30, EndLine::yes);
    EXPECT_EQ(row_text(screen, 1), " 30");
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_column, 1);
}

// A number that is not negative starts with a blank where the minus would stand, and minus zero
// counts as zero. Up to seven digits are written out, so 9999999 is plain while 1e7 takes an
// exponent; 123456789 is rounded to seven digits, 1.234568E+08.
TEST(NumberText, Format) {
    struct Case {
        double value;
        std::string text;
    };
    const Case cases[] = {
        {0, " 0 "},     {7, " 7 "},        {12, " 12 "},           {30, " 30 "},
        {-3, "-3 "},    {-0.0, " 0 "},     {9999999, " 9999999 "}, {-9999999, "-9999999 "},
        {0.5, " 0.5 "}, {-2.25, "-2.25 "}, {1e7, " 1E+07 "},       {123456789, " 1.234568E+08 "},
    };
    for (const Case& c : cases) EXPECT_EQ(number_text(c.value).bytes(), c.text) << c.value;
}

TEST(CharText, IsTheOneByte) {
    EXPECT_EQ(char_text(205).bytes(), "\xCD");
    // The expected string is built with a length because a "\0" literal would be read as empty.
    EXPECT_EQ(char_text(0).bytes(), std::string(1, '\0'));
    EXPECT_EQ(char_text(255).bytes(), "\xFF");
}

// Every row's letter, so that a row's text shows where its pixels went.
void fill_rows(ScreenState& screen) {
    // Row 1 gets A and row 25 gets Y. The rows are filled without line ends, since a line end on
    // row 24 or 25 would scroll the letters already drawn.
    for (int row = 1; row <= TEXT_ROWS; ++row) {
        locate(screen, row, 1);
        print_text(screen, bytes(run(40, static_cast<char>('A' + row - 1))), EndLine::no);
    }
}

TEST_F(Screen, LineEndOnRow24Or25ScrollsRows1To24Only) {
    for (const int start_row : {24, 25}) {
        SCOPED_TRACE(start_row);
        clear_screen(screen);
        fill_rows(screen);
        draw_rectangle(screen, 0, 8, 319, 8, 4, Fill::filled);  // rectangle pixels move too
        // Copied after the rectangle is drawn, so the pixel comparison below covers the line at y
        // 8, which must move to y 0.
        const ScreenState before = screen;
        locate(screen, start_row, 17);
        end_line(screen);
        EXPECT_EQ(screen.cursor_row, 24);
        EXPECT_EQ(screen.cursor_column, 1);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const int expected = y < 184   ? pixel_at(before, x, y + 8)
                                     : y < 192 ? 0
                                               : pixel_at(before, x, y);
                ASSERT_EQ(pixel_at(screen, x, y), expected) << x << "," << y;
            }
        // The C started on row 3 and the X on row 24, while the Y of row 25 has not moved.
        EXPECT_EQ(row_text(screen, 2), run(40, 'C'));
        EXPECT_EQ(row_text(screen, 23), run(40, 'X'));
        EXPECT_EQ(row_text(screen, 25), run(40, 'Y'));
    }
}

TEST_F(Screen, LineEndAboveRow24DoesNotScroll) {
    fill_rows(screen);
    const auto pixels = screen.pixels;
    locate(screen, 23, 5);
    end_line(screen);
    EXPECT_EQ(screen.pixels, pixels);
    EXPECT_EQ(screen.cursor_row, 24);
    EXPECT_EQ(screen.cursor_column, 1);
}

// The 42 letters are longer than a row, so they are split: 40 fill row 24, the wrap scrolls them
// to row 23, and the last two land on the emptied row 24.
TEST_F(Screen, TextLongerThanTheRoomScrollsOnRow24) {
    locate(screen, 24, 1);
    print_text(screen, bytes(run(40, 'A') + "BB"), EndLine::no);
    EXPECT_EQ(row_text(screen, 23), run(40, 'A'));
    EXPECT_EQ(row_text(screen, 24), "BB");
    EXPECT_EQ(row_text(screen, 25), "");
}

// The background lives in palette entry 0 alone. Setting it must leave the pixels untouched, so
// that cells drawn in colour 0 follow the new background and others do not.
TEST_F(Screen, BackgroundRecoloursEveryColourZeroPixelAtOnce) {
    screen.changed = false;
    set_color(screen, 5, 14);
    EXPECT_TRUE(screen.changed);
    Frame frame = render_frame(screen);
    EXPECT_EQ(frame.palette[0], STANDARD_COLOURS[14]);
    for (int c = 1; c < 16; ++c) EXPECT_EQ(frame.palette[c], STANDARD_COLOURS[c]);

    // Text in colour 14 equals the yellow background, yet keeps its own colour number.
    set_color(screen, 14);
    // Setting only the foreground keeps the background chosen before.
    EXPECT_EQ(screen.background, 14);
    print_text(screen, bytes("AB"), EndLine::no);
    const auto pixels = screen.pixels;
    set_color(screen, 9, 0);
    EXPECT_EQ(screen.pixels, pixels);
    frame = render_frame(screen);
    EXPECT_EQ(frame.palette[0], STANDARD_COLOURS[0]);
    EXPECT_EQ(cell_colour(screen, 1, 1), 14);
    EXPECT_EQ(cell_code(screen, 1, 1), 'A');
    // The two counts fill the screen, so no other colour number was written: the letters are 14
    // and their surroundings 0, not the background's number.
    EXPECT_EQ(count_pixels(screen, 0) + count_pixels(screen, 14), SCREEN_WIDTH * SCREEN_HEIGHT);
}

// The cell at row 21, column 10 covers x 72 to 79 and y 160 to 167, wholly inside the rectangle.
// Any 8 left in it would mean that only the glyph's set pixels were drawn.
TEST_F(Screen, ACharacterReplacesItsWholeCell) {
    draw_rectangle(screen, 55, 155, 263, 175, 8, Fill::filled);
    set_color(screen, 12);
    locate(screen, 21, 10);
    put_char(screen, 'K');
    EXPECT_EQ(cell_code(screen, 21, 10), 'K');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int p = cell_pixel(screen, 21, 10, x, y);
            EXPECT_TRUE(p == 0 || p == 12) << p;
        }
    EXPECT_EQ(cell_colour(screen, 21, 11), 8);  // the neighbour keeps the rectangle

    // No locate is needed: the K moved the cursor on to column 11.
    put_char(screen, 3);  // a code below 32 shows its glyph
    EXPECT_EQ(cell_code(screen, 21, 11), 3);
}

// Both the glyph and the rest of its cell are drawn as 0, so the text wipes the rectangle's colour
// too, yet the cursor advances as for visible text.
TEST_F(Screen, TextInForegroundZeroErasesItsCells) {
    draw_rectangle(screen, 0, 0, 319, 7, 6, Fill::filled);
    print_text(screen, bytes("HELLO"), EndLine::no);
    set_color(screen, 0);
    locate(screen, 1, 1);
    print_text(screen, bytes("WORLD"), EndLine::no);
    EXPECT_EQ(screen.cursor_column, 6);
    for (int column = 1; column <= 5; ++column) EXPECT_EQ(cell_colour(screen, 1, column), 0);
    EXPECT_EQ(cell_colour(screen, 1, 6), 6);
}

TEST_F(Screen, Rectangles) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        Fill fill;
        int pixels;
    };
    // The counts follow from the sizes. The title outline is 318 by 20, so 2 * 318 + 2 * 18 = 672
    // with the corners counted once; the filled one is 209 * 21 = 4389. The outline from -5 to 5
    // keeps 6 pixels of its right edge and 6 of its bottom edge, sharing one corner, hence 11.
    // Clipping must not draw a new edge along the screen's border.
    const Case cases[] = {
        {"title outline", 1, 1, 318, 20, Fill::outline, 672},
        {"filled", 55, 155, 263, 175, Fill::filled, 4389},
        {"single pixel", 5, 5, 5, 5, Fill::outline, 1},
        {"clipped filled", -10, -10, 9, 9, Fill::filled, 100},
        {"clipped outline keeps only the edges on screen", -5, -5, 5, 5, Fill::outline, 11},
        {"clipped at the far edges", 310, 190, 330, 210, Fill::filled, 100},
        {"wholly right of the screen", 320, 0, 400, 50, Fill::filled, 0},
        {"wholly above the screen", 0, -30, 319, -1, Fill::outline, 0},
        {"around the screen, edges all outside", -1, -1, 320, 200, Fill::outline, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>> results;
        // The same rectangle given from each of its four corners; the order of the coordinates
        // must not matter.
        const int corners[4][4] = {{c.x1, c.y1, c.x2, c.y2},
                                   {c.x2, c.y2, c.x1, c.y1},
                                   {c.x1, c.y2, c.x2, c.y1},
                                   {c.x2, c.y1, c.x1, c.y2}};
        for (const auto& k : corners) {
            clear_screen(screen);
            set_color(screen, 11);
            locate(screen, 7, 9);
            screen.changed = false;
            draw_rectangle(screen, k[0], k[1], k[2], k[3], 2, c.fill);
            EXPECT_EQ(count_pixels(screen, 2), c.pixels);
            EXPECT_EQ(count_pixels(screen, 0) + c.pixels, SCREEN_WIDTH * SCREEN_HEIGHT);
            // A rectangle with no pixel on the screen must not mark the screen as changed.
            EXPECT_EQ(screen.changed, c.pixels > 0);
            EXPECT_EQ(screen.cursor_row, 7);
            EXPECT_EQ(screen.cursor_column, 9);
            EXPECT_EQ(screen.foreground, 11);
            EXPECT_EQ(screen.background, 0);
            results.push_back(screen.pixels);
        }
        // Equal counts could still hide a shifted rectangle, so the pictures are compared as well.
        for (const auto& r : results) EXPECT_EQ(r, results.front());
    }
}

TEST_F(Screen, OutlineIsTheFourEdgesOnly) {
    draw_rectangle(screen, 1, 1, 318, 20, 2, Fill::outline);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const bool inside = x >= 1 && x <= 318 && y >= 1 && y <= 20;
            const bool edge = inside && (x == 1 || x == 318 || y == 1 || y == 20);
            ASSERT_EQ(pixel_at(screen, x, y), edge ? 2 : 0) << x << "," << y;
        }
}

TEST_F(Screen, RectangleReplacesTextAndColourIsMasked) {
    print_text(screen, bytes(run(10, 'W')), EndLine::no);
    draw_rectangle(screen, 0, 0, 15, 7, 18, Fill::filled);  // 18 & 15 is 2
    // Two cells of 64 pixels each. The untouched letters are drawn in 15, so they add nothing to
    // the count.
    EXPECT_EQ(count_pixels(screen, 2), 128);  // the two cells under it wholly replaced
    EXPECT_EQ(cell_code(screen, 1, 3), 'W');
}

TEST_F(Screen, CursorMark) {
    set_color(screen, 7, 1);
    locate(screen, 3, 5);
    print_text(screen, bytes("A"), EndLine::no);
    // Printing moved the cursor to column 6; the mark must be tried over the letter itself.
    locate(screen, 3, 5);
    for (const auto shape : {CursorShape::full_block, CursorShape::lower_half_block}) {
        SCOPED_TRACE(shape == CursorShape::full_block ? "full block" : "lower half block");
        const auto& glyph = FONT_GLYPHS[shape == CursorShape::full_block ? 219 : 220];
        const ScreenState before = screen;
        // The mark combines the foreground with the pixels under it by exclusive or: with
        // foreground 7, a letter's 7 becomes 0 and a blank 0 becomes 7. Applying it a second time
        // therefore restores the cell without any saved copy.
        toggle_cursor_mark(screen, shape);
        int marked = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int old = cell_pixel(before, 3, 5, x, y);
                // The highest bit of a glyph byte is the leftmost pixel, so x 0 tests 0x80 and x 7
                // tests 0x01.
                const bool set = glyph[static_cast<std::size_t>(y)] & (0x80 >> x);
                marked += set;
                EXPECT_EQ(cell_pixel(screen, 3, 5, x, y), set ? old ^ 7 : old) << x << "," << y;
            }
        EXPECT_EQ(marked, shape == CursorShape::full_block ? 64 : 32);
        toggle_cursor_mark(screen, shape);
        EXPECT_TRUE(same_state(screen, before));
    }
    // The insert shape is the lower half of the cell.
    const auto& half = FONT_GLYPHS[220];
    for (int y = 0; y < 8; ++y) EXPECT_EQ(half[static_cast<std::size_t>(y)], y < 4 ? 0x00 : 0xFF);
}

// Exclusive or with 0 alters no pixel, so the screen must not be reported as changed either.
TEST_F(Screen, CursorMarkInForegroundZeroIsInvisible) {
    print_text(screen, bytes("A"), EndLine::no);
    set_color(screen, 0);
    locate(screen, 1, 1);
    const ScreenState before = screen;
    screen.changed = false;
    toggle_cursor_mark(screen, CursorShape::full_block);
    EXPECT_TRUE(same_state(screen, before));
    EXPECT_FALSE(screen.changed);
}

TEST_F(Screen, BadArgumentsAreIllegalFunctionCallsAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(ScreenState&)> call;
    };
    // Where a call takes two values, one is valid and the other is not. A function that stored the
    // good one before checking the bad one would fail the state comparison.
    const Case cases[] = {
        {"foreground 16", [](ScreenState& s) { set_color(s, 16); }},
        {"foreground -1", [](ScreenState& s) { set_color(s, -1, 3); }},
        {"background 16", [](ScreenState& s) { set_color(s, 3, 16); }},
        {"background -1", [](ScreenState& s) { set_color(s, 3, -1); }},
        {"row 0", [](ScreenState& s) { locate(s, 0, 1); }},
        {"row 26", [](ScreenState& s) { locate(s, 26, 1); }},
        {"column 0", [](ScreenState& s) { locate(s, 1, 0); }},
        {"column 41", [](ScreenState& s) { locate(s, 1, 41); }},
        {"code -1", [](ScreenState&) { char_text(-1); }},
        {"code 256", [](ScreenState&) { char_text(256); }},
        {"mode 13", [](ScreenState& s) { set_screen_mode(s, 13); }},
    };
    // Colours, cursor and pixels are moved away from their starting values first, so that an
    // accidental reset cannot pass for an unchanged state.
    set_color(screen, 5, 14);
    draw_rectangle(screen, 3, 3, 40, 40, 9, Fill::filled);
    locate(screen, 10, 10);
    print_text(screen, bytes("STATE"), EndLine::no);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenState before = screen;
        try {
            c.call(screen);
            // This records a failure without throwing, so the state is still compared and the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_STREQ(error.what(), ILLEGAL_FUNCTION_CALL);
        }
        EXPECT_TRUE(same_state(screen, before));
    }

    // The table tries a bad mode on a screen already selected; here a first selection fails and
    // must leave the screen unselected.
    ScreenState unselected;
    EXPECT_THROW(set_screen_mode(unselected, 0), FatalError);
    EXPECT_FALSE(unselected.mode_selected);
}

}  // namespace
}  // namespace zumplek
