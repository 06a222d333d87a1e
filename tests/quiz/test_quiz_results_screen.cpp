#include <gtest/gtest.h>

#include "quiz/quiz_clock.hpp"
#include "quiz/quiz_screens.hpp"
#include "support/plain_words.hpp"
#include "support/quiz_fixture.hpp"

namespace zumplek::testing {
namespace {

const PlainWords WORDS{"pim"_t, "hoxa"_t};

class ResultsScreen : public QuizFixture {
protected:
    // The results for `errors` errors, the clock started `seconds` before the screen is drawn;
    // the operator then types `lines`. Returns whether show_results returned (restart word).
    bool show(int errors, const std::vector<std::string>& lines, double seconds = 0,
              std::string_view name = "Anna") {
        ScriptBuilder script;
        if (seconds > 0) script.wait(seconds);
        script.line("");  // the continue prompt before the results
        start(script.lines(lines));
        recorder.failing_attempts = failing_attempts;
        console().set_screen_mode(GRAPHICS_MODE);
        console().set_color(9, 0);
        start_clock(console());
        ask_to_continue(console(), state);
        EXPECT_TRUE(text_from_utf8(name, state.student_name));
        state.student_name_as_typed = name;
        state.error_count = errors;
        try {
            show_results(console(), state, WORDS, recorder);
            return true;
        } catch (const QuitRequested&) {
            return false;
        }
    }
    std::vector<int> tone_divisors() {
        std::vector<int> out;
        for (const ToneSegment& t : tones()) out.push_back(t.divisor);
        return out;
    }
    QuizState state;
    int failing_attempts = 0;  // the recorder's store refuses this many attempts
};

TEST_F(ResultsScreen, ShowsErrorsTimeMarkAndGoodbye) {
    ASSERT_TRUE(show(3, {"pim"}, 245.4));
    EXPECT_EQ(row(6), "  V É G E   A   F E L E L E T N E K");
    EXPECT_EQ(colour(6, 3), 12);
    EXPECT_EQ(row(8), "  30 kérdésre 3  hibával válaszoltál,");
    EXPECT_EQ(colour(8, 3), 12);
    EXPECT_EQ(row(10), "  00:04:05 idö alatt.");
    EXPECT_EQ(colour(10, 3), 12);
    EXPECT_EQ(row(12), "");
    EXPECT_EQ(row(13), "4-est kaptál.");
    EXPECT_EQ(colour(13, 1), 9);
    EXPECT_EQ(row(14), "");
    EXPECT_EQ(row(15), "További sikereket a kémiában!");
    EXPECT_EQ(colour(15, 1), 14);
    EXPECT_EQ(row(16), "");
    // The invisible prompt mark at column 10 wipes the greeting from there on.
    EXPECT_EQ(row(17), "Szia, Ann");
    EXPECT_EQ(colour(17, 1), 14);
    EXPECT_EQ(state.operator_word, "pim"_t);
    // Three rising tones, each five units long.
    EXPECT_EQ(tone_divisors(),
              (std::vector<int>{divisor_for(500), divisor_for(1000), divisor_for(1500)}));
    for (const ToneSegment& t : tones()) EXPECT_EQ(t.length, 5 * PERIODS_PER_TONE_UNIT);
}

TEST_F(ResultsScreen, GreetsByTheNameAsTyped) {
    ASSERT_TRUE(show(0, {"pim"}, 0, "Jo"));
    EXPECT_EQ(row(17), "Szia, Jo!");
    ASSERT_TRUE(show(0, {"pim"}, 0, ""));
    EXPECT_EQ(row(17), "Szia, !");
}

TEST_F(ResultsScreen, GivesTheMarkOfTheErrorCount) {
    struct Case {
        int errors;
        std::string mark;
    };
    const Case cases[] = {
        {0, "5-öst kaptál, gratulálok!"},
        {1, "5-öst kaptál, gratulálok!"},
        {2, "4-est kaptál."},
        {4, "4-est kaptál."},
        {5, "3-ast kaptál."},
        {7, "3-ast kaptál."},
        {8, "2-est kaptál. Eléggé gyenge teljesitmény"},
        {11, "2-est kaptál. Eléggé gyenge teljesitmény"},
        {12, "Ez elégtelen. Tanuld meg alaposabban."},
        {30, "Ez elégtelen. Tanuld meg alaposabban."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(show(c.errors, {"pim"}, 0, "Jo")) << c.errors;
        EXPECT_EQ(row(12), "") << c.errors;
        EXPECT_EQ(row(13), c.mark) << c.errors;
        // The same rows follow every mark, the one that fills row 13 too.
        EXPECT_EQ(row(14), "") << c.errors;
        EXPECT_EQ(row(15), "További sikereket a kémiában!") << c.errors;
        EXPECT_EQ(row(17), "Szia, Jo!") << c.errors;
        EXPECT_EQ(row(18), "") << c.errors;
    }
}

TEST_F(ResultsScreen, DrawsAgainAfterAnyOtherLine) {
    ScriptBuilder script;
    script.line("");
    for (const std::string l : {"xyz", "", "PIM", "pim!", "pi m", "hoxa2"}) script.wait(10).line(l);
    start(script.wait(10).line("pim"));
    console().set_screen_mode(GRAPHICS_MODE);
    start_clock(console());
    ask_to_continue(console(), state);
    state.student_name = "Anna"_t;
    state.error_count = 9;
    show_results(console(), state, WORDS, recorder);
    // Drawn seven times, the tones each time, the clock read anew for the last drawing: 60 s
    // of waiting at the prompt, and six times about 0.28 s that the first tone held.
    EXPECT_EQ(tones().size(), 7u * 3u);
    EXPECT_EQ(row(10), "  00:01:02 idö alatt.");
    EXPECT_EQ(row(8), "  30 kérdésre 9  hibával válaszoltál,");
    EXPECT_EQ(row(13), "2-est kaptál. Eléggé gyenge teljesitmény");
    EXPECT_EQ(row(17), "Szia, Ann");
    EXPECT_EQ(row(18), "");  // nothing typed at the prompt ever shows
    EXPECT_EQ(state.operator_word, "pim"_t);
    EXPECT_EQ(state.error_count, 9);
}

TEST_F(ResultsScreen, HandsThePassOnOnceAtTheFirstDrawing) {
    state.question_number = 31;
    state.wrong_question_indexes = {2, 17, 28};
    ASSERT_TRUE(show(3, {"xyz", "", "pim"}, 245.4, "Anna"));
    ASSERT_EQ(recorder.passes.size(), 1u);  // the redraws hand on nothing
    const PassRecord& pass = recorder.passes.front();
    EXPECT_EQ(pass.student_name, "Anna");
    EXPECT_EQ(pass.error_count, 3);
    EXPECT_EQ(pass.time_shown, "00:04:05"_t);  // the first drawing's clock, not the last's
    EXPECT_EQ(pass.mark, 4);
    EXPECT_EQ(pass.answered_count, 30);
    EXPECT_EQ(pass.time_up, TimeUp::no);
    EXPECT_EQ(pass.wrong_symbols, (std::vector<Text>{"He"_t, "Cl"_t, "Au"_t}));
}

TEST_F(ResultsScreen, APassNotKeptIsToldOnRowTwentyFiveAlone) {
    // The script ends at the first prompt, so the screen stays as the first drawing left it.
    EXPECT_FALSE(show(8, {}, 100));
    const ScreenState kept = screen();
    failing_attempts = 1000;
    EXPECT_FALSE(show(8, {}, 100));
    const ScreenState& told = screen();
    constexpr std::size_t ROW_25 = static_cast<std::size_t>(24 * 8 * SCREEN_WIDTH);
    EXPECT_TRUE(std::equal(kept.pixels.begin(), kept.pixels.begin() + ROW_25, told.pixels.begin()));
    EXPECT_EQ(row(25), "Az eredményt nem sikerült menteni!");
    for (int column = 1; column <= 34; ++column) {
        if (cells(25, column, 1) != " ") {
            EXPECT_EQ(colour(25, column), 12) << column;
        }
    }
    // The prompt waits where it always does, typed lines unseen.
    EXPECT_EQ(told.cursor_row, kept.cursor_row);
    EXPECT_EQ(told.cursor_column, kept.cursor_column);
    EXPECT_EQ(told.foreground, 0);
    EXPECT_EQ(recorder.passes.size(), 1u);
}

// A pass not kept is tried again at every drawing after the first, and the notice stays until
// it is saved; nothing is tried again once it is.
TEST_F(ResultsScreen, APassNotKeptIsTriedAgainAtEveryDrawingUntilSaved) {
    failing_attempts = 3;  // the record and two retries fail, the third retry saves it
    EXPECT_FALSE(show(8, {"xyz", "abc"}, 100));  // ends at the third drawing's prompt
    EXPECT_EQ(row(25), "Az eredményt nem sikerült menteni!");
    EXPECT_EQ(recorder.retries, 2);
    EXPECT_EQ(recorder.unsaved, 1u);

    failing_attempts = 3;
    ASSERT_TRUE(show(8, {"xyz", "abc", "def", "", "pim"}, 100));
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(row(13), "2-est kaptál. Eléggé gyenge teljesitmény");
    EXPECT_EQ(recorder.retries, 3);
    EXPECT_EQ(recorder.unsaved, 0u);
    EXPECT_EQ(recorder.passes.size(), 1u);
}

TEST_F(ResultsScreen, QuitWordEndsTheProgram) {
    start(ScriptBuilder().line("").line("HOXA").line("hoxa").line(""));
    console().set_screen_mode(GRAPHICS_MODE);
    start_clock(console());
    ask_to_continue(console(), state);
    state.student_name = "Anna"_t;
    EXPECT_THROW(show_results(console(), state, WORDS, recorder), ProgramEnded);
    EXPECT_EQ(state.operator_word, "hoxa"_t);
    EXPECT_EQ(tones().size(), 2u * 3u);  // drawn again once, after "HOXA"
}

TEST_F(ResultsScreen, NeverGoesAwayByItself) {
    EXPECT_FALSE(show(0, {"Pim", "", "   "}, 0));
    EXPECT_EQ(tones().size(), 4u * 3u);
    EXPECT_EQ(row(6), "  V É G E   A   F E L E L E T N E K");
}

}  // namespace
}  // namespace zumplek::testing
