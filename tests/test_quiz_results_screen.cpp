#include <gtest/gtest.h>

#include "quiz/quiz_clock.hpp"
#include "quiz/quiz_screens.hpp"
#include "support/quiz_fixture.hpp"

namespace zumplek::testing {
namespace {

const OperatorWords WORDS{"pim"_t, "hoxa"_t};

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
        console().set_screen_mode(GRAPHICS_MODE);
        console().set_color(9, 0);
        start_clock(console());
        ask_to_continue(console(), state);
        EXPECT_TRUE(text_from_utf8(name, state.student_name));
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
