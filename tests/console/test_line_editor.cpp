// The line editor as the pupil sees it: what each key does to the line, the insertion point
// and insert mode, the pending batch, the 255-character limit, the display on the screen and
// its wrapping and scrolling, the cursor mark, and the break.
#include <gtest/gtest.h>

#include <string>

#include "console/console_errors.hpp"
#include "console/line_editor.hpp"
#include "support/scripted_keys.hpp"

namespace zumplek::testing {
namespace {

// Drives edit_line with scripted keys on a bare ScreenState and checks the returned bytes, the
// screen cells, the cursor and the bell count. Each test queues its keys first, as single presses
// through `slowly` or as typed-ahead groups through `burst`, and then runs the editor, which takes
// keys until Enter or a break ends it. While it runs, ScriptedKeys records the screen at every
// read, so a test can look back at what stood there before a given key acted. Screen, keys and
// bell belong to the fixture and carry over when one test edits twice, so the second edit starts
// at the cursor the first one left. Two parameterized fixtures build on this one: a table of
// single keys and the break keys.
class LineEditorTest : public ::testing::Test {
protected:
    // The foreground has to be non-zero here: with colour 0 the cursor mark does not appear, and
    // the tests that expect codes 219 and 220 would fail.
    LineEditorTest() {
        screen.foreground = 15;
        // Row 5, column 1 is the base of most expected positions: the mark fills columns 1 and 2,
        // so index 0 of the line stands at column 3. Tests that need another place call locate
        // again before edit().
        locate(screen, 5, 1);
    }

    // The prompt mark as input_line prints it, then the editor.
    std::string edit() {
        // The mark is put here because edit_line starts the line at the current cursor and prints
        // no prompt itself. Calling edit() twice therefore prints a second mark where the first
        // edit ended.
        put_char(screen, '?');
        put_char(screen, ' ');
        return edit_line(screen, keys, bell).bytes;
    }

    // Gives the first read of that key, so a key pressed twice is looked up at its earlier press.
    // The reference points into `keys.reads`; take it once the editing is over.
    const ScriptedKeys::Read& read_of(const KeyPress& key) const {
        for (const auto& read : keys.reads)
            if (read.key == key) return read;
        // A missing key throws instead of returning a dummy, so GoogleTest reports the test as
        // failed and no comparison is made against invented values.
        throw std::logic_error("the key was never read");
    }

    ScreenState screen;
    // Declared after `screen` because members are constructed in declaration order and this one is
    // built from the screen it records.
    ScriptedKeys keys{screen};
    CountingBell bell;
};

// One row of the key table. `name` also becomes part of the test's name, so it must be unique in
// the table and hold only letters, digits and underscores.
struct KeyCase {
    const char* name;
    KeyPress key;
    std::string line;  // after the key and "XY", typed from where the insertion point went
    // Zero unless given, so a row without a fourth value also asserts that its key stays silent.
    int bells = 0;
};

// GoogleTest prints parameters through this operator; without it a failing case would be listed as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << c.name;
}

// WithParamInterface is used rather than TestWithParam because LineEditorTest already derives from
// ::testing::Test, and a second Test base would be ambiguous.
class KeyTableTest : public LineEditorTest, public ::testing::WithParamInterface<KeyCase> {};

// "ab cde fg" is typed, the insertion point brought to the 'd' (index 4) and insert mode
// switched on; then the key, then "XY": where XY lands shows the insertion point, whether it
// pushed the rest on or wrote over it shows the mode.
TEST_P(KeyTableTest, ActsOnLinePointAndMode) {
    const KeyCase& c = GetParam();
    // The typing ends at index 9 and five Lefts lead to index 4. Insert has to come after them,
    // since a Left switches insert mode off again.
    keys.slowly(typed("ab cde fg"))
        .slowly(std::vector<KeyPress>(5, pressed(Key::left)))
        .slowly(pressed(Key::insert))
        .slowly(c.key)
        .slowly(typed("XY"))
        .slowly(ENTER);
    const std::string line = edit();
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(bell.rings, c.bells);
    std::string shown = "? " + c.line;
    // row_text gives the row without its trailing blanks, so the expectation is trimmed alike. The
    // search cannot fail, because the question mark is always there.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(row_text(screen, 5), shown) << "the screen shows the line as it is";
    // The read of 'X' is the first one after the key under test, so its cursor shows where that
    // key left the insertion point. For "ab c!XYde fg", XY is at index 5 and the cursor at column
    // 8.
    const auto& x_read = read_of(KeyPress::typed('X'));
    EXPECT_EQ(x_read.cursor_row, 5);
    EXPECT_EQ(x_read.cursor_column, 3 + static_cast<int>(c.line.find("XY")))
        << "the cursor stands at the insertion point";
}

const KeyPress LEFT = pressed(Key::left);

// How to read the expected lines: "ab cXYde fg" means the key changed nothing, with one bell if it
// is refused and none if it is ignored. "ab cXY fg" means the point stayed but insert mode went
// off, so XY overwrote "de". Home gives "XY cde fg", not "XYab cde fg", because it too switches
// insert mode off. Tab in insert mode pushes "de fg" on by four blanks, from index 4 to index 8.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTableTest,
    ::testing::Values(
        KeyCase{"typed_character_is_inserted", KeyPress::typed('!'), "ab c!XYde fg"},
        KeyCase{"left_moves_back_insert_off", LEFT, "ab XYe fg"},
        KeyCase{"ctrl_bracket_is_left", ctrl(']'), "ab XYe fg"},
        KeyCase{"right_moves_on_insert_off", pressed(Key::right), "ab cdXYfg"},
        KeyCase{"ctrl_backslash_is_right", ctrl('\\'), "ab cdXYfg"},
        KeyCase{"home", pressed(Key::home), "XY cde fg"},
        KeyCase{"ctrl_k_is_home", ctrl('k'), "XY cde fg"},
        KeyCase{"end", pressed(Key::end), "ab cde fgXY"},
        KeyCase{"ctrl_n_is_end", ctrl('n'), "ab cde fgXY"},
        KeyCase{"ctrl_left_to_word_start", ctrl(Key::left), "ab XYe fg"},
        KeyCase{"ctrl_b_is_ctrl_left", ctrl('b'), "ab XYe fg"},
        KeyCase{"ctrl_right_to_next_word", ctrl(Key::right), "ab cde XY"},
        KeyCase{"ctrl_f_is_ctrl_right", ctrl('f'), "ab cde XY"},
        KeyCase{"ctrl_end_deletes_to_end", ctrl(Key::end), "ab cXY"},
        KeyCase{"ctrl_e_is_ctrl_end", ctrl('e'), "ab cXY"},
        KeyCase{"escape_clears_line", pressed(Key::escape), "XY"},
        KeyCase{"ctrl_bracket_open_is_escape", ctrl('['), "XY"},
        KeyCase{"ctrl_u_is_escape", ctrl('u'), "XY"},
        KeyCase{"insert_toggles_mode", pressed(Key::insert), "ab cXY fg"},
        KeyCase{"ctrl_r_is_insert", ctrl('r'), "ab cXY fg"},
        KeyCase{"backspace_deletes_before", pressed(Key::backspace), "ab XYde fg"},
        KeyCase{"ctrl_h_is_backspace", ctrl('h'), "ab XYde fg"},
        KeyCase{"delete_deletes_at_point", pressed(Key::delete_key), "ab cXYe fg"},
        KeyCase{"tab_to_next_multiple_of_8", pressed(Key::tab), "ab c    XYde fg"},
        KeyCase{"ctrl_i_is_tab", ctrl('i'), "ab c    XYde fg"},
        KeyCase{"ctrl_j_switches_insert_off", ctrl('j'), "ab cXY fg"},
        KeyCase{"ctrl_enter_is_ctrl_j", ctrl(Key::enter), "ab cXY fg"},
        KeyCase{"ctrl_t_does_nothing", ctrl('t'), "ab cXYde fg"},
        KeyCase{"f1_does_nothing", pressed(Key::f1), "ab cXYde fg"},
        KeyCase{"f12_does_nothing", pressed(Key::f12), "ab cXYde fg"},
        KeyCase{"ctrl_a_enters_its_code", ctrl('a'), "ab c\x01XYde fg"},
        KeyCase{"ctrl_z_enters_its_code", ctrl('z'), "ab c\x1AXYde fg"},
        KeyCase{"ctrl_backspace_enters_127", ctrl(Key::backspace), "ab c\x7FXYde fg"},
        KeyCase{"code_1_from_redirected_input", KeyPress::typed(1), "ab c\x01XYde fg"},
        KeyCase{"code_6_from_redirected_input", KeyPress::typed(6), "ab cde XY"},
        KeyCase{"up_refused", pressed(Key::up), "ab cXYde fg", 1},
        KeyCase{"down_refused", pressed(Key::down), "ab cXYde fg", 1},
        KeyCase{"page_up_refused", pressed(Key::page_up), "ab cXYde fg", 1},
        KeyCase{"page_down_refused", pressed(Key::page_down), "ab cXYde fg", 1},
        KeyCase{"ctrl_home_refused", ctrl(Key::home), "ab cXYde fg", 1},
        KeyCase{"ctrl_page_up_refused", ctrl(Key::page_up), "ab cXYde fg", 1},
        KeyCase{"shift_tab_refused", pressed(Key::tab, {.shift = true}), "ab cXYde fg", 1},
        KeyCase{"ctrl_2_refused", ctrl('2'), "ab cXYde fg", 1},
        KeyCase{"ctrl_print_screen_refused", ctrl(Key::print_screen), "ab cXYde fg", 1},
        KeyCase{"alt_letter_refused", alt('a'), "ab cXYde fg", 1},
        KeyCase{"alt_digit_refused", alt('0'), "ab cXYde fg", 1},
        KeyCase{"alt_equals_refused", alt('='), "ab cXYde fg", 1},
        KeyCase{"shift_f1_refused", pressed(Key::f1, {.shift = true}), "ab cXYde fg", 1},
        KeyCase{"alt_f4_refused", pressed(Key::f4, {.alt = true}), "ab cXYde fg", 1},
        KeyCase{"ctrl_g_refused", ctrl('g'), "ab cXYde fg", 1},
        KeyCase{"ctrl_l_refused", ctrl('l'), "ab cXYde fg", 1},
        KeyCase{"ctrl_caret_refused", ctrl('^'), "ab cXYde fg", 1},
        KeyCase{"ctrl_underscore_refused", ctrl('_'), "ab cXYde fg", 1},
        KeyCase{"character_without_form_refused", KeyPress::unmappable(), "ab cXYde fg", 1},
        KeyCase{"code_253_ignored", KeyPress::typed(253), "ab cXYde fg"},
        KeyCase{"alpha_224_ignored", KeyPress::typed(224), "ab cXYde fg"},
        KeyCase{"triple_bar_240_ignored", KeyPress::typed(240), "ab cXYde fg"},
        KeyCase{"keypad_5_ignored", pressed(Key::keypad_5), "ab cXYde fg"},
        KeyCase{"alt_enter_ignored", pressed(Key::enter, {.alt = true}), "ab cXYde fg"},
        KeyCase{"alt_backspace_ignored", pressed(Key::backspace, {.alt = true}), "ab cXYde fg"},
        KeyCase{"ctrl_up_ignored", ctrl(Key::up), "ab cXYde fg"}),
    [](const auto& test) { return std::string(test.param.name); });

// At index 0 Backspace has nothing before it and acts like Delete: "abc" becomes "bc" and the
// point stays.
TEST_F(LineEditorTest, BackspaceAtStartDeletesTheFirstCharacter) {
    keys.slowly(typed("abc")).slowly({pressed(Key::home), pressed(Key::backspace), ENTER});
    EXPECT_EQ(edit(), "bc");
    EXPECT_EQ(row_text(screen, 5), "? bc");
    keys.slowly({pressed(Key::backspace), pressed(Key::delete_key), ENTER});
    // edit_line is called directly so that no second mark is printed over the row. The line starts
    // empty even though "bc" is still on the screen, and both deleting keys must leave it empty
    // without a bell.
    EXPECT_EQ(edit_line(screen, keys, bell).bytes, "") << "nothing to delete on an empty line";
    EXPECT_EQ(bell.rings, 0);
}

// Past the last character Right lengthens the line instead of stopping: two presses after "ab" add
// two blanks, and "c" lands at index 4.
TEST_F(LineEditorTest, RightAtTheEndAppendsABlank) {
    keys.slowly(typed("ab")).slowly({pressed(Key::right), pressed(Key::right)}).slowly(typed("c"));
    keys.slowly(ENTER);
    EXPECT_EQ(edit(), "ab  c");
    EXPECT_EQ(row_text(screen, 5), "? ab  c");
}

TEST_F(LineEditorTest, TabEntersBlanksUpToTheNextMultipleOfEight) {
    keys.slowly(typed("abc")).slowly(pressed(Key::tab)).slowly(typed("d"));
    keys.slowly(pressed(Key::tab)).slowly(typed("e")).slowly(ENTER);
    EXPECT_EQ(edit(), "abc     d       e");  // 5 blanks from index 3, 7 from index 9
    // Index 8 is already a multiple of eight, so the second Tab goes a full eight further instead
    // of staying put.
    keys.slowly({pressed(Key::tab), pressed(Key::tab)}).slowly(ENTER);
    EXPECT_EQ(edit(), std::string(16, ' ')) << "8 blanks from index 0 and from index 8";
}

TEST_F(LineEditorTest, EscapeBlanksTheLineAndReturnsToTheStartCell) {
    keys.slowly(typed("Hydrogen")).slowly(pressed(Key::escape)).slowly(ENTER);
    EXPECT_EQ(edit(), "");
    EXPECT_EQ(row_text(screen, 5), "?");
    EXPECT_EQ(keys.reads.back().cursor_column, 3);
}

// Each deletion shortens the line by one cell, which has to be blanked. Were the old cells left,
// the two deletions would show "cdefff" instead of "cdef".
TEST_F(LineEditorTest, DeletionBlanksTheCellsTheLineLost) {
    keys.slowly(typed("abcdef")).slowly({pressed(Key::home), pressed(Key::delete_key)});
    keys.slowly({pressed(Key::delete_key), ENTER});
    EXPECT_EQ(edit(), "cdef");
    EXPECT_EQ(row_text(screen, 5), "? cdef");
    EXPECT_EQ(keys.reads.back().cursor_column, 3);
}

TEST_F(LineEditorTest, WordMovesTreatAccentedLettersAsSeparators) {
    // "Réz" is the words "R" and "z"; é (130) separates them.
    keys.slowly(typed("R\x82z")).slowly(ctrl(Key::left)).slowly(typed("!")).slowly(ENTER);
    EXPECT_EQ(edit(), "R\x82!");
    keys.slowly(typed("R\x82z")).slowly({pressed(Key::home), ctrl(Key::right)});
    keys.slowly(typed("?")).slowly(ENTER);
    EXPECT_EQ(edit(), "R\x82?");
}

// A read records the screen before its key acts, so the Insert key itself is still read under the
// full block, and the half block appears from the next read on.
TEST_F(LineEditorTest, CursorMarkShowsTheModeWhileAKeyIsAwaited) {
    keys.slowly({pressed(Key::insert), KeyPress::typed('a'), ENTER});
    edit();
    ASSERT_EQ(keys.reads.size(), 3u);
    EXPECT_EQ(keys.reads[0].cell_at_cursor, 219) << "full block in overwrite mode";
    EXPECT_EQ(keys.reads[1].cell_at_cursor, 220) << "lower half block in insert mode";
    EXPECT_EQ(keys.reads[2].cell_at_cursor, 220);
    EXPECT_EQ(keys.reads[2].cursor_column, 4);
    EXPECT_EQ(row_text(screen, 5), "? a") << "the mark is gone once the key is read";
}

// The line must be collected as usual although nothing is visible: neither the letters nor the
// cursor mark may show, and the whole row, prompt included, keeps colour 0.
TEST_F(LineEditorTest, ForegroundZeroShowsNothingButReadsTheLine) {
    screen.foreground = 0;
    keys.slowly(typed("Na")).slowly(ENTER);
    EXPECT_EQ(edit(), "Na");
    for (const auto& read : keys.reads) EXPECT_EQ(read.cell_at_cursor, ' ');
    for (int column = 1; column <= TEXT_COLUMNS; ++column)
        EXPECT_EQ(cell_colour(screen, 5, column), 0);
}

// Keys already waiting are collected, up to 16, and put into the line with one update.
TEST_F(LineEditorTest, TypedAheadCharactersAreShownSixteenAtATime) {
    std::vector<KeyPress> burst = typed("abcdefghijklmnopqrst");
    burst.push_back(ENTER);
    keys.burst(burst);
    EXPECT_EQ(edit(), "abcdefghijklmnopqrst");
    ASSERT_EQ(keys.reads.size(), 21u);
    EXPECT_EQ(keys.reads[0].cursor_row_text, "? \xDB") << "the cursor mark while waiting";
    // Reads 1 to 16 take 'b' to 'q'. The first sixteen characters are still unshown while the
    // seventeenth, 'q', is read; only then do they go into the line together, and 'q' opens the
    // next batch.
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(keys.reads[i].cursor_row_text, "?") << "read " << i;
    for (int i = 17; i <= 20; ++i)
        EXPECT_EQ(keys.reads[i].cursor_row_text, "? abcdefghijklmnop") << "read " << i;
    // The editor blocks only when it holds no pending characters; with 'a' in hand it merely looks
    // for keys already there.
    EXPECT_TRUE(keys.reads[0].waited);
    EXPECT_FALSE(keys.reads[1].waited);
    EXPECT_EQ(row_text(screen, 5), "? abcdefghijklmnopqrst");
}

// If Home acted before the batch went in, it would move on an empty line, and the result would be
// "abcX" instead of "Xbc".
TEST_F(LineEditorTest, PendingBatchIsPutInBeforeAnotherKeyActs) {
    std::vector<KeyPress> burst = typed("abc");
    burst.push_back(pressed(Key::home));
    keys.burst(burst).slowly(typed("X")).slowly(ENTER);
    EXPECT_EQ(edit(), "Xbc");
}

// 250 characters typed one by one, then more: typed slowly each is judged alone, typed ahead
// the batch is refused whole with one bell.
TEST_F(LineEditorTest, LimitOf255RefusesABatchWhole) {
    // The ten digits fit one batch, and 250 + 10 passes 255, so even the five that had room are
    // dropped.
    keys.slowly(typed(std::string(250, 'a'))).burst(typed("0123456789")).slowly(ENTER);
    EXPECT_EQ(edit(), std::string(250, 'a'));
    EXPECT_EQ(bell.rings, 1);

    // The bell counter runs on across edits, so it is cleared before the second count. There "0"
    // to "4" fill the line to 255, and "5" to "9" ring once each.
    bell.rings = 0;
    locate(screen, 1, 1);
    keys.slowly(typed(std::string(250, 'a'))).slowly(typed("0123456789")).slowly(ENTER);
    EXPECT_EQ(edit(), std::string(250, 'a') + "01234");
    EXPECT_EQ(bell.rings, 5);
}

TEST_F(LineEditorTest, FullLineAcceptsOnlyOverwritingCharacters) {
    const std::string full(255, 'a');
    // Four bells: Right and Tab at the end, then 'C' and Tab in insert mode, each of which would
    // make the line longer. 'B' replaces the character at index 0 and is accepted silently.
    keys.slowly(typed(full))
        .slowly({pressed(Key::right), pressed(Key::tab)})  // both would lengthen the line
        .slowly({pressed(Key::home), KeyPress::typed('B')})
        .slowly({pressed(Key::insert), KeyPress::typed('C'), pressed(Key::tab)})
        .slowly(ENTER);
    EXPECT_EQ(edit(), "B" + full.substr(1));
    EXPECT_EQ(bell.rings, 4);
}

TEST_F(LineEditorTest, TabThatWouldPassTheLimitIsRefusedWhole) {
    keys.slowly(typed(std::string(250, 'a'))).slowly(pressed(Key::tab)).slowly(ENTER);
    EXPECT_EQ(edit(), std::string(250, 'a'));  // 6 blanks would make 256
    EXPECT_EQ(bell.rings, 1);
}

// The mark's 2 cells and 38 characters fill the 40 columns exactly, so the insertion point at
// index 38 belongs to row 6, column 1, before any further character is typed.
TEST_F(LineEditorTest, CharacterInTheLastColumnWrapsTheCursorAtOnce) {
    keys.slowly(typed(std::string(38, 'x'))).slowly(ENTER);
    edit();
    EXPECT_EQ(row_text(screen, 5), "? " + std::string(38, 'x'));
    EXPECT_EQ(keys.reads.back().cursor_row, 6);
    EXPECT_EQ(keys.reads.back().cursor_column, 1);
    EXPECT_EQ(keys.reads.back().cell_at_cursor, 219) << "the mark waits at column 1";
    EXPECT_EQ(screen.cursor_row, 6) << "after Enter the cursor stays at the insertion point";
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(LineEditorTest, PromptMarkFillingTheRowWrapsBeforeTheFirstKey) {
    // From column 39 the mark takes columns 39 and 40, which leaves no cell on row 5 for the line.
    locate(screen, 5, 39);
    keys.slowly(typed("K")).slowly(ENTER);
    edit();
    EXPECT_EQ(keys.reads[0].cursor_row, 6);
    EXPECT_EQ(keys.reads[0].cursor_column, 1);
    EXPECT_EQ(row_text(screen, 6), "K");
}

// Thirty-eight characters fit on row 5 and the 39th is on row 6. The first Backspace empties row 6
// and leaves the cursor at its column 1; the second removes the character in column 40 of row 5
// and puts the cursor there.
TEST_F(LineEditorTest, BackspaceGoesBackOverTheRowBoundary) {
    keys.slowly(typed(std::string(39, 'x'))).slowly(pressed(Key::backspace));
    keys.slowly(pressed(Key::backspace)).slowly(ENTER);
    EXPECT_EQ(edit(), std::string(37, 'x'));
    EXPECT_EQ(row_text(screen, 5), "? " + std::string(37, 'x'));
    EXPECT_EQ(row_text(screen, 6), "");
    EXPECT_EQ(keys.reads.back().cursor_row, 5);
    EXPECT_EQ(keys.reads.back().cursor_column, 40);
}

// Filling row 24 scrolls the screen up by one, so the line's start moves to row 23. The rest must
// be placed from that moved start, not from the row where editing began.
TEST_F(LineEditorTest, LongLineOnTheLastRowScrollsAsItGrows) {
    locate(screen, 24, 1);
    const std::string first(38, 'a');
    keys.slowly(typed(first + "bbbbb")).slowly(ENTER);
    edit();
    EXPECT_EQ(row_text(screen, 23), "? " + first);
    EXPECT_EQ(row_text(screen, 24), "bbbbb");
    EXPECT_EQ(screen.cursor_row, 24);
    EXPECT_EQ(screen.cursor_column, 6);
}

// The line grows to 40 characters. Row 23 has room for 38 after the mark, "12" and 36 of the 'a's,
// which leaves "az" for row 24. The cursor stands at index 2, column 5.
TEST_F(LineEditorTest, InsertionPushesTheRestOntoTheRowBelow) {
    locate(screen, 24, 1);
    keys.slowly(typed(std::string(37, 'a') + "z")).slowly({pressed(Key::home)});
    keys.slowly(pressed(Key::insert)).slowly(typed("12")).slowly(ENTER);
    EXPECT_EQ(edit(), "12" + std::string(37, 'a') + "z");
    EXPECT_EQ(row_text(screen, 23), "? 12" + std::string(36, 'a'));
    EXPECT_EQ(row_text(screen, 24), "az");
    EXPECT_EQ(keys.reads.back().cursor_row, 23);
    EXPECT_EQ(keys.reads.back().cursor_column, 5);
}

// Enter takes the whole line wherever the insertion point is, and does not move the cursor to the
// line's end; a caller that prints next must allow for text below and to the right.
TEST_F(LineEditorTest, EnterFromAnEarlierRowLeavesTheCursorThere) {
    keys.slowly(typed(std::string(60, 'q'))).slowly(pressed(Key::home)).slowly(ENTER);
    EXPECT_EQ(edit(), std::string(60, 'q'));
    EXPECT_EQ(row_text(screen, 5), "? " + std::string(38, 'q'));
    EXPECT_EQ(row_text(screen, 6), std::string(22, 'q')) << "the whole line is shown";
    EXPECT_EQ(screen.cursor_row, 5);
    EXPECT_EQ(screen.cursor_column, 3);
}

struct BreakCase {
    const char* name;
    KeyPress key;
};

class BreakTest : public LineEditorTest, public ::testing::WithParamInterface<BreakCase> {};

// "def" overwrites "abc" from index 0 before the break acts. The two discarded keys are 'z' and
// Enter, typed behind the break. No line is returned, so the checks rely on the screen and the key
// record.
TEST_P(BreakTest, ShowsTheWholeLineEmptiesTheBufferAndBreaks) {
    std::vector<KeyPress> burst = typed("def");
    burst.push_back(GetParam().key);
    burst.push_back(KeyPress::typed('z'));
    burst.push_back(ENTER);
    keys.slowly(typed("abc")).slowly(pressed(Key::home)).burst(burst);
    EXPECT_THROW(edit(), BreakRequested);
    EXPECT_EQ(row_text(screen, 5), "? def") << "the typed-ahead batch went in first";
    EXPECT_EQ(screen.cursor_column, 6) << "the cursor stands after the line";
    EXPECT_EQ(keys.discarded, 2u);
}

// Under the classroom lock the break keys are ignored keys: no break, no bell, insert mode
// left as it was (here on, so "z" goes in before "abc").
TEST_P(BreakTest, IsAnIgnoredKeyUnderTheLock) {
    std::vector<KeyPress> burst = typed("def");
    burst.push_back(GetParam().key);
    burst.push_back(KeyPress::typed('z'));
    burst.push_back(ENTER);
    keys.slowly(typed("abc")).slowly(pressed(Key::home)).slowly(pressed(Key::insert)).burst(burst);
    // The mark is put by hand because edit() has no way to pass BreakKeys::ignored.
    put_char(screen, '?');
    put_char(screen, ' ');
    EXPECT_EQ(edit_line(screen, keys, bell, BreakKeys::ignored).bytes, "defzabc");
    EXPECT_EQ(bell.rings, 0);
    EXPECT_EQ(keys.discarded, 0u);
}

// Every row runs through both BreakTest bodies, so a key added here must break normally and be
// ignored under the lock. Code 3 arriving as a plain character counts as a break key too.
INSTANTIATE_TEST_SUITE_P(Keys, BreakTest,
                         ::testing::Values(BreakCase{"ctrl_c", ctrl('c')},
                                           BreakCase{"ctrl_pause", ctrl(Key::break_key)},
                                           BreakCase{"ctrl_scroll_lock", ctrl(Key::scroll_lock)},
                                           BreakCase{"code_3", KeyPress::typed(3)}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zumplek::testing
