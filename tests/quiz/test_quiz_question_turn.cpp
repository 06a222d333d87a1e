/*
 * Plays single question turns through ask_question on a scripted console, then reads back the
 * screen rows, colours, tones and QuizState that the turn leaves. A test first hands its typed
 * lines to start, then lets prepare set the screen, clock, name and turn, and only then asks.
 * Unless a continue reply is scripted, the turn ends in QuitRequested and the screen stays frozen
 * at that prompt. The state member lives for a whole test, so errors add up over its turns. The
 * question table is checked separately, with no console.
 */
#include <gtest/gtest.h>

#include "quiz/element_questions.hpp"
#include "quiz/quiz_clock.hpp"
#include "quiz/quiz_screens.hpp"
#include "support/quiz_fixture.hpp"

namespace zumplek::testing {
namespace {

// One turn on a cleared black screen, for a pupil whose name is already known.
class QuestionTurn : public QuizFixture {
protected:
    // Turn `turn` with `answer` typed; the script ends at the continue prompt, so the turn's
    // screen stays as the pupil sees it there.
    void ask_at_continue_prompt(int turn, std::string_view answer, std::string_view name = "Anna",
                                double seconds_before_answer = 0) {
        ScriptBuilder script;
        // The wait is queued ahead of the answer, so it passes after prepare has started the clock
        // and counts as time used: 75.2 gives 00:01:15 on row 19.
        if (seconds_before_answer > 0) script.wait(seconds_before_answer);
        start(script.line(answer));
        prepare(turn, name);
        // The only scripted line answers the question, so the continue prompt finds nothing to
        // read and throws. The state is already up to date by then: error count, question number
        // and index can be checked after the throw.
        EXPECT_THROW(ask_question(console(), state), QuitRequested);
    }
    // Leaves error_count alone, so a test that runs several turns carries its errors along unless
    // it resets them. The ASSERT inside leaves only this function when it fails, not the test that
    // called it.
    void prepare(int turn, std::string_view name) {
        console().set_screen_mode(GRAPHICS_MODE);
        console().set_color(9, 0);
        start_clock(console());
        ASSERT_TRUE(text_from_utf8(name, state.student_name));
        state.question_number = turn;
        // The index runs one behind the number: turn 7 is number 7, index 6. ask_question moves
        // both on by one, so turn 1 ends with index 1 and number 2.
        state.question_index = turn - 1;
    }
    QuizState state;
};

// What the table promises for every row, beyond the rows that the screens below show: a wrong
// answer's correction names exactly the symbol the row accepts, no two rows accept the same
// symbol, and each name is spelt out letter by letter and fits on its screen row.
TEST(ElementQuestions, EveryRowCorrectsWithTheSymbolItAcceptsAndSpellsOutItsName) {
    // The correction is the text that follows the pupil's name on the screen, which is why it
    // begins with a comma.
    const Text correction_words = ", a helyes zumplek: "_t;
    // Bytes outside the two ASCII ranges, accented letters among them, do not count as letters
    // here.
    const auto is_ascii_letter = [](std::uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    for (int k = 1; k <= QUESTION_COUNT; ++k) {
        const ElementQuestion& q = element_question(k);
        const Text named = correction_words + q.symbol;
        ASSERT_GE(q.correction.size(), named.size()) << k;
        EXPECT_EQ(q.correction.bytes().substr(0, named.size()), named.bytes()) << k;
        const std::string_view after = q.correction.bytes().substr(named.size());
        // The prefix check alone would let a row accepting "S" pass with a correction naming "Sn".
        // So the byte after the symbol must not be a letter: "He." and "N'" pass, and so does a
        // correction that ends at the symbol.
        EXPECT_TRUE(after.empty() || !is_ascii_letter(static_cast<std::uint8_t>(after[0])))
            << k << ": the correction names a longer symbol than the row accepts";
        for (int other = k + 1; other <= QUESTION_COUNT; ++other)
            EXPECT_NE(q.symbol, element_question(other).symbol) << k << " and " << other;

        const Text& name = q.element_name;
        // Letters stand at even positions with single spaces between, so n letters take 2n - 1
        // characters: the 8 of "H i d r o g é n" take 15. An even size would mean a space at the
        // end or two letters touching.
        EXPECT_EQ(name.size() % 2, 1u) << k;
        EXPECT_LE(name.size(), 40u) << k;  // one screen row
        for (std::size_t i = 0; i < name.size(); ++i)
            EXPECT_EQ(name[i] == ' ', i % 2 == 1) << k << ": " << name.to_utf8();
    }
}

TEST_F(QuestionTurn, PraisesARightAnswer) {
    ask_at_continue_prompt(1, "H");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "A kérdés száma:  1");
    EXPECT_EQ(colour(2, 1), 15);
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(4), "H i d r o g é n");
    EXPECT_EQ(colour(4, 1), 15);
    EXPECT_EQ(row(6), "? H");
    EXPECT_EQ(colour(6, 3), 15);
    for (const int r : {7, 8, 9, 11, 12, 18, 20, 22, 24, 25}) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(row(10), "Jól válaszoltál, Anna, megdicsérlek!");
    EXPECT_EQ(colour(10, 1), 10);
    EXPECT_EQ(row(19), "Az eddig felhasznált idöd: 00:00:00");
    EXPECT_EQ(colour(19, 1), 7);
    EXPECT_EQ(row(21), "Összes hibád:              0");
    // Column 28 holds the count's digit.
    EXPECT_EQ(colour(21, 28), 7);
    EXPECT_EQ(row(23), "                   ENTER-rel folytatom");
    EXPECT_EQ(colour(23, 20), 12);
    EXPECT_EQ(screen().foreground, 0);  // the continue reply is drawn unseen
    EXPECT_EQ(state.error_count, 0);
    EXPECT_EQ(state.question_index, 1);
    EXPECT_EQ(state.question_number, 2);
    EXPECT_EQ(state.answer, "H"_t);
    EXPECT_TRUE(tones().empty());
}

TEST_F(QuestionTurn, CorrectsCountsWarnsAndSoundsAWrongAnswer) {
    ask_at_continue_prompt(1, "Hi");
    EXPECT_EQ(row(6), "? Hi");
    EXPECT_EQ(row(7), "");
    EXPECT_EQ(row(8), "Tévedtél, Anna, a helyes zumplek: H.");
    EXPECT_EQ(colour(8, 1), 12);
    EXPECT_EQ(row(9), "");
    // The number brings a blank on either side of itself, and the words around it have their own,
    // hence two blanks before and after the 1.
    EXPECT_EQ(row(10), "Vigyázz, Anna, már  1  hibád van!");
    EXPECT_EQ(colour(10, 1), 12);
    EXPECT_EQ(row(11), "");
    EXPECT_EQ(row(21), "Összes hibád:              1");
    EXPECT_EQ(state.error_count, 1);
    EXPECT_EQ(state.question_number, 2);
    ASSERT_EQ(tones().size(), 1u);
    EXPECT_EQ(tones()[0].divisor, divisor_for(1000));
    EXPECT_EQ(tones()[0].length, 10 * PERIODS_PER_TONE_UNIT);
}

TEST_F(QuestionTurn, ShowsTheCountSoFarInTheWarningAndTheStatus) {
    start(ScriptBuilder().line("x"));
    prepare(9, "Anna");
    // Set after prepare and before the turn. The wrong answer raises the count before either line
    // is drawn, so both show 7, not 6.
    state.error_count = 6;
    EXPECT_THROW(ask_question(console(), state), QuitRequested);
    EXPECT_EQ(row(10), "Vigyázz, Anna, már  7  hibád van!");
    EXPECT_EQ(row(21), "Összes hibád:              7");
    EXPECT_EQ(state.error_count, 7);
}

TEST_F(QuestionTurn, PutsTheCountUnderTheClockDigits) {
    ask_at_continue_prompt(3, "Li", "Anna", 75.2);
    EXPECT_EQ(row(19), "Az eddig felhasznált idöd: 00:01:15");
    EXPECT_EQ(cells(19, 28, 2), "00");
    // The blank in front of the number takes column 27, so its digit stands in column 28, below
    // the first digit of the clock.
    EXPECT_EQ(cells(21, 27, 2), " 0");
}

TEST_F(QuestionTurn, UsesEachRowsOwnLabelPrefixAndCorrection) {
    struct Case {
        int turn;
        std::string row2;
        std::string row4;
        std::string row8;
    };
    // The table's rows differ in spacing, and the screen must keep that: turn 2 has no blank after
    // "Tévedtél,", and turns 4 and 6 have one blank before the number where the others have two.
    const Case cases[] = {
        {2, "A kérdés száma:  2", "H é l i u m", "Tévedtél,Anna, a helyes zumplek: He."},
        {4, "A kérdés száma: 4", "B e r i l l i u m", "Tévedtél, Anna, a helyes zumplek: Be."},
        {6, "A kérdés száma: 6", "S z é n", "Tévedtél, Anna, a helyes zumplek: C."},
        {7, "A kérdés száma:  7", "N i t r o g é n", "Tévedtél, Anna, a helyes zumplek: N'"},
        {26, "A kérdés száma:  26", "O n", "Tévedtél, Anna, a helyes zumplek: Sn"},
        {30, "A kérdés száma:  30", "O l o m", "Tévedtél, Anna, a helyes zumplek: Pb."},
    };
    for (const Case& c : cases) {
        ask_at_continue_prompt(c.turn, "xyz");
        EXPECT_EQ(row(2), c.row2) << c.turn;
        EXPECT_EQ(row(4), c.row4) << c.turn;
        EXPECT_EQ(row(8), c.row8) << c.turn;
    }
}

TEST_F(QuestionTurn, JudgesTheExactBytesOfTheAnswer) {
    struct Case {
        int turn;
        std::string typed;
        bool right;
    };
    // Blanks around an unquoted answer are dropped, but those inside quotes are kept, so "  Na  "
    // is right and a quoted "Na " is wrong. Case counts too.
    const Case cases[] = {
        {11, "Na", true},       {11, "  Na  ", true}, {11, "\"Na\"", true},   {11, "na", false},
        {11, "NA", false},      {11, "N a", false},   {11, "\"Na \"", false}, {11, "", false},
        {11, "Nátrium", false}, {2, "He", true},      {2, "HE", false},       {2, "he", false},
        {19, "K", true},        {19, "k", false},
    };
    for (const Case& c : cases) {
        ask_at_continue_prompt(c.turn, c.typed);
        EXPECT_EQ(state.error_count, c.right ? 0 : 1) << c.turn << " " << c.typed;
        // Row 10 carries the praise in colour 10 or the warning in colour 12, so its colour tells
        // which was drawn.
        EXPECT_EQ(colour(10, 1), c.right ? 10 : 12) << c.typed;
        EXPECT_EQ(tones().size(), c.right ? 0u : 1u) << c.typed;
        // Without this the next wrong answer would count 2. The tones need no reset, as they are
        // counted afresh for each start.
        state.error_count = 0;
    }
}

TEST_F(QuestionTurn, BreaksLongLinesBetweenItems) {
    // A 12-character name: every line that no longer fits moves its last item down a row.
    ask_at_continue_prompt(1, "H", "Kovács Péter");
    // The first two items take 17 + 12 = 29 columns and the last needs 15, which makes 44 on a
    // 40-column row. With "Anna" the same line takes 36 and stays whole.
    EXPECT_EQ(row(10), "Jól válaszoltál, Kovács Péter");
    EXPECT_EQ(row(11), ", megdicsérlek!");

    ask_at_continue_prompt(1, "h", "Kovács Péter");
    EXPECT_EQ(row(8), "Tévedtél, Kovács Péter");
    EXPECT_EQ(row(9), ", a helyes zumplek: H.");
    // The broken correction takes rows 8 and 9, so the blank row and the warning each come one row
    // lower than with a short name. The clock and the error total keep rows 19 and 21.
    EXPECT_EQ(row(10), "");
    EXPECT_EQ(row(11), "Vigyázz, Kovács Péter, már  1");
    EXPECT_EQ(row(12), " hibád van!");
    EXPECT_EQ(row(19), "Az eddig felhasznált idöd: 00:00:00");
    EXPECT_EQ(row(21), "Összes hibád:              1");
}

TEST_F(QuestionTurn, IgnoresTheContinueReplyAndScrollsOnEnter) {
    start(ScriptBuilder().line("H").line("He"));
    prepare(1, "Anna");
    ask_question(console(), state);
    EXPECT_EQ(state.continue_reply, "He"_t);
    // "He" would be a wrong answer to turn 1, so a count of 0 shows that the continue reply is not
    // judged.
    EXPECT_EQ(state.error_count, 0);
    // The line end on row 24 moved every row up by one.
    EXPECT_EQ(row(1), "A kérdés száma:  1");
    EXPECT_EQ(row(22), "                   ENTER-rel folytatom");
    EXPECT_EQ(row(23), "");  // the reply, drawn in colour 0
    EXPECT_EQ(row(24), "");
}

}  // namespace
}  // namespace zumplek::testing
