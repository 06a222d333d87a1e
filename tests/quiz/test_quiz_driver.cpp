#include <gtest/gtest.h>

#include "quiz/quiz_driver.hpp"
#include "support/plain_words.hpp"
#include "support/quiz_fixture.hpp"

namespace zumplek::testing {
namespace {

const PlainWords WORDS{"pim"_t, "hoxa"_t};

// Whole passes through the driver. The script ends at the prompt a test looks at: the
// program is then waiting there, and the quit that the ended script sends comes out of it.
class QuizDriver : public QuizFixture {
protected:
    void run(const ScriptBuilder& script) {
        start(script);
        EXPECT_THROW(run_quiz(console(), WORDS, recorder), QuitRequested);
    }
    // The title and instruction screens of one pupil.
    static ScriptBuilder& begin(ScriptBuilder& script, std::string_view name) {
        return script.line(name).line("k");
    }
    // Turns `first` to `last` with their answers, each followed by its continue reply.
    // `wrong` turns are answered with a symbol in the wrong case.
    static ScriptBuilder& answer(ScriptBuilder& script, int first, int last,
                                 const std::vector<int>& wrong = {}) {
        for (int k = first; k <= last; ++k) {
            std::string symbol = ALL_SYMBOLS[static_cast<std::size_t>(k - 1)];
            if (std::find(wrong.begin(), wrong.end(), k) != wrong.end()) symbol[0] += 'a' - 'A';
            script.line(symbol).line("");
        }
        return script;
    }
    bool on_results_screen() { return row(6) == "  V É G E   A   F E L E L E T N E K"; }
    bool on_time_up_screen() { return row(10) == "    L E J Å R T   A Z   I D Ö D !"; }
};

TEST_F(QuizDriver, AllRightInTimeGoesStraightToTheResults) {
    ScriptBuilder script;
    begin(script, "Anna");
    for (int k = 1; k <= 30; ++k) answer(script.wait(10), k, k);
    run(script);
    ASSERT_TRUE(on_results_screen());
    EXPECT_EQ(row(8), "  30 kérdésre 0  hibával válaszoltál,");
    EXPECT_EQ(row(10), "  00:05:00 idö alatt.");
    EXPECT_EQ(row(13), "5-öst kaptál, gratulálok!");
    EXPECT_EQ(row(17), "Szia, Ann");
    EXPECT_EQ(tones().size(), 3u);  // the results' tones only
}

TEST_F(QuizDriver, CountsWrongAnswersIntoTheMark) {
    struct Case {
        std::vector<int> wrong;
        std::string errors_row;
        std::string mark;
    };
    const Case cases[] = {
        {{1}, "  30 kérdésre 1  hibával válaszoltál,", "5-öst kaptál, gratulálok!"},
        {{2, 4, 6, 30}, "  30 kérdésre 4  hibával válaszoltál,", "4-est kaptál."},
        {{1, 2, 3, 4, 5}, "  30 kérdésre 5  hibával válaszoltál,", "3-ast kaptál."},
        {{7, 8, 9, 10, 11, 12, 13, 26},
         "  30 kérdésre 8  hibával válaszoltál,",
         "2-est kaptál. Eléggé gyenge teljesitmény"},
        {{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
         "  30 kérdésre 30  hibával válaszoltál,",
         "Ez elégtelen. Tanuld meg alaposabban."},
    };
    for (const Case& c : cases) {
        ScriptBuilder script;
        answer(begin(script, "Anna"), 1, 30, c.wrong);
        run(script);
        ASSERT_TRUE(on_results_screen()) << c.errors_row;
        EXPECT_EQ(row(8), c.errors_row);
        EXPECT_EQ(row(13), c.mark);
        EXPECT_EQ(tones().size(), c.wrong.size() + 3);
    }
}

TEST_F(QuizDriver, ShowsTheTimeUpScreenWhenTheLimitPassesDuringATurn) {
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 4, {2});
    answer(script.wait(360), 5, 5);
    run(script);
    ASSERT_TRUE(on_time_up_screen());
    EXPECT_EQ(colour(10, 5), 12);
    EXPECT_EQ(row(11), "");
    EXPECT_EQ(row(12), " 25  kérdésre nem jutott idö.");
    EXPECT_EQ(row(13), "");
    EXPECT_EQ(row(14), "Ezért  25  hibapont jár neked.");
    EXPECT_EQ(colour(14, 1), 12);
    EXPECT_EQ(row(23), "                   ENTER-rel folytatom");
    EXPECT_EQ(row(24), "");
}

TEST_F(QuizDriver, ChargesTheQuestionsNeverShown) {
    struct Case {
        int last_turn;         // the turn during which the time passes
        double seconds;        // how long the pupil sits over its answer
        int charged;           // -1: no time-up screen
        std::string time_row;  // of the results screen
        std::string mark;
    };
    const Case cases[] = {
        {1, 360, 29, "  00:06:00 idö alatt.", "Ez elégtelen. Tanuld meg alaposabban."},
        {5, 400, 25, "  00:06:40 idö alatt.", "Ez elégtelen. Tanuld meg alaposabban."},
        {19, 360, 11, "  00:06:00 idö alatt.", "2-est kaptál. Eléggé gyenge teljesitmény"},
        {29, 360, 1, "  00:06:00 idö alatt.", "5-öst kaptál, gratulálok!"},
        // The 30th answer after the limit: the screen comes, and charges nothing.
        {30, 360, 0, "  00:06:00 idö alatt.", "5-öst kaptál, gratulálok!"},
        // 5 minutes 59.5 seconds read as 00:06:00, which is not below the limit.
        {1, 359.5, 29, "  00:06:00 idö alatt.", "Ez elégtelen. Tanuld meg alaposabban."},
        {1, 359.49, -1, "  00:05:59 idö alatt.", "5-öst kaptál, gratulálok!"},
    };
    for (const Case& c : cases) {
        ScriptBuilder script;
        answer(begin(script, "Anna"), 1, c.last_turn - 1);
        answer(script.wait(c.seconds), c.last_turn, c.last_turn);
        if (c.charged >= 0) {
            script.line("");  // the time-up screen's continue prompt
        } else {
            answer(script, c.last_turn + 1, 30);
        }
        run(script);
        const std::string label = std::to_string(c.last_turn) + " " + std::to_string(c.seconds);
        ASSERT_TRUE(on_results_screen()) << label;
        EXPECT_EQ(row(8), "  30 kérdésre " + std::to_string(std::max(c.charged, 0)) +
                              "  hibával válaszoltál,")
            << label;
        EXPECT_EQ(row(10), c.time_row) << label;
        EXPECT_EQ(row(13), c.mark) << label;
    }
}

TEST_F(QuizDriver, TimeUpAfterTheLastTurnShowsACountOfNought) {
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 29, {3});
    answer(script.wait(365), 30, 30);
    run(script);
    ASSERT_TRUE(on_time_up_screen());
    EXPECT_EQ(row(12), " 0  kérdésre nem jutott idö.");
    EXPECT_EQ(row(14), "Ezért  0  hibapont jár neked.");
}

TEST_F(QuizDriver, RestartWordGivesTheNextPupilTheWholeTitleScreen) {
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 30, {1, 2});
    script.line("pim");
    run(script);
    EXPECT_EQ(screen().background, 14);
    EXPECT_EQ(cells(6, 9, 1), "╔");
    EXPECT_EQ(cells(17, 31, 1), "╝");
    EXPECT_EQ(cells(12, 14, 13), "Z U M P L E K");
    EXPECT_EQ(cells(21, 10, 2), "? ");
    EXPECT_EQ(colour(21, 13), 8);  // the grey bar, not covered by the former name
    EXPECT_EQ(pixel(1, 1), 2);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r).find("Anna"), std::string::npos) << r;
}

TEST_F(QuizDriver, UnderTheLockTheQuitWordAsTheNameEndsTheProgramThere) {
    start(ScriptBuilder().line("hoxa").line("k"));
    EXPECT_THROW(run_quiz(console(), PlainWords{"pim"_t, "hoxa"_t, true}, recorder), ProgramEnded);
    // The stop report, as after the quit word at the final prompt; no instruction screen.
    bool stop_shown = false;
    for (int r = 1; r <= 25; ++r) {
        stop_shown = stop_shown || row(r).find("STOP") != std::string::npos;
        EXPECT_EQ(row(r).find("Üdvözöllek"), std::string::npos) << r;
    }
    EXPECT_TRUE(stop_shown);
    EXPECT_TRUE(recorder.passes.empty());
    EXPECT_TRUE(recorder.progress_notes.empty());  // the teacher's word is never told on
}

// A name that is one of the words (the quit word without the lock, the restart word with it)
// starts an ordinary pass, whose row is never kept: the teacher's word is no pupil's name.
TEST_F(QuizDriver, ANameThatIsAnOperatorWordRunsAPassButLeavesNoRow) {
    struct Case {
        std::string_view name;
        bool locked;
    };
    for (const Case& c : {Case{"hoxa", false}, Case{"pim", false}, Case{"pim", true}}) {
        ScriptBuilder script;
        answer(begin(script, c.name), 1, 30);
        start(script);
        EXPECT_THROW(run_quiz(console(), PlainWords{"pim"_t, "hoxa"_t, c.locked}, recorder),
                     QuitRequested);
        EXPECT_TRUE(on_results_screen()) << c.name;
        EXPECT_TRUE(recorder.passes.empty()) << c.name;
    }
}

// The void word at the final prompt voids the pass just kept and starts the next pupil; a pass
// that kept no row (an operator word as the name) has nothing to void.
TEST_F(QuizDriver, TheVoidWordVoidsThePassJustKeptAndStartsTheNextPupil) {
    const PlainWords words{"pim"_t, "hoxa"_t, false, "semmis"_t};
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 30);
    script.line("semmis");
    answer(begin(script, "pim"), 1, 30);
    script.line("semmis").line("Béla");
    start(script);
    EXPECT_THROW(run_quiz(console(), words, recorder), QuitRequested);
    EXPECT_EQ(recorder.passes.size(), 1u);  // Anna's; the teacher's word as a name kept none
    EXPECT_EQ(recorder.voids, 1);
    EXPECT_EQ(row(2), "    Üdvözöllek,Béla!");  // the next pupil's instruction screen
}

TEST_F(QuizDriver, TheNextPupilStartsAfreshWithANewName) {
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 30, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    script.line("xyz").line("pim");
    begin(script, "Béla");
    answer(script, 1, 30, {4});
    run(script);
    ASSERT_TRUE(on_results_screen());
    EXPECT_EQ(row(8), "  30 kérdésre 1  hibával válaszoltál,");
    EXPECT_EQ(row(17), "Szia, Bél");
}

TEST_F(QuizDriver, GreetsTheNextPupilByName) {
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 30);
    script.line("pim").line("");
    run(script);
    EXPECT_EQ(row(2), "    Üdvözöllek,!");
    EXPECT_EQ(cells(20, 10, 2), "? ");
}

TEST_F(QuizDriver, HandsOnEveryPupilsPassWithItsWrongSymbolsInTableOrder) {
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 30, {30, 2, 17});
    script.line("xyz").line("pim");
    answer(begin(script, "Béla"), 1, 4, {1, 3});
    answer(script.wait(360), 5, 5);
    script.line("");  // the time-up screen's continue prompt
    run(script);
    ASSERT_EQ(recorder.passes.size(), 2u);
    const PassRecord& anna = recorder.passes[0];
    EXPECT_EQ(anna.student_name, "Anna");
    EXPECT_EQ(anna.error_count, 3);
    EXPECT_EQ(anna.mark, 4);
    EXPECT_EQ(anna.answered_count, 30);
    EXPECT_EQ(anna.time_up, TimeUp::no);
    EXPECT_EQ(anna.wrong_symbols, (std::vector<Text>{"He"_t, "Cl"_t, "Pb"_t}));

    // The next pupil starts afresh: only her own wrong answers, and her time ran out.
    const PassRecord& bela = recorder.passes[1];
    EXPECT_EQ(bela.student_name, "Béla");
    EXPECT_EQ(bela.error_count, 27);
    EXPECT_EQ(row(10), "  " + bela.time_shown.to_utf8() + " idö alatt.");
    EXPECT_EQ(bela.mark, 1);
    EXPECT_EQ(bela.answered_count, 5);
    EXPECT_EQ(bela.time_up, TimeUp::yes);
    EXPECT_EQ(bela.wrong_symbols, (std::vector<Text>{"H"_t, "Li"_t}));
}

// Each answered question as the pupil typed it, judged as the screen judged it, with the time
// from its prompt to its Enter; a pass whose time ran out holds only the questions it asked.
TEST_F(QuizDriver, HandsOnEachAnswerAsTypedWithItsTimeToAnswer) {
    using std::chrono::milliseconds;
    ScriptBuilder script;
    begin(script, "Anna");
    script.wait(2.5).line("H").line("");
    script.wait(4).line("hé").line("");
    answer(script, 3, 30);
    script.line("pim");
    begin(script, "Béla");
    answer(script.wait(1), 1, 1);
    answer(script.wait(360), 2, 2, {2});
    script.line("");  // the time-up screen's continue prompt
    run(script);
    ASSERT_EQ(recorder.passes.size(), 2u);
    const std::vector<AnswerRecord>& anna = recorder.passes[0].answers;
    ASSERT_EQ(anna.size(), 30u);
    EXPECT_EQ(anna[0], (AnswerRecord{"H"_t, "H", true, milliseconds(2500)}));
    EXPECT_EQ(anna[1], (AnswerRecord{"He"_t, "hé", false, milliseconds(4000)}));
    for (std::size_t k = 2; k < anna.size(); ++k) {
        EXPECT_EQ(anna[k], (AnswerRecord{Text::from_bytes(ALL_SYMBOLS[k]), ALL_SYMBOLS[k], true,
                                         milliseconds(0)}))
            << k;
    }
    const std::vector<AnswerRecord>& bela = recorder.passes[1].answers;
    ASSERT_EQ(bela.size(), 2u);
    EXPECT_EQ(bela[0], (AnswerRecord{"H"_t, "H", true, milliseconds(1000)}));
    EXPECT_EQ(bela[1], (AnswerRecord{"He"_t, "he", false, milliseconds(360000)}));
}

// Where each pass stands is told once the name is typed and as each question is asked, with
// the errors before it; the next pupil's pass starts again from nothing.
TEST_F(QuizDriver, TellsWherePassStandsAtTheNameAndAtEachQuestion) {
    ScriptBuilder script;
    answer(begin(script, "Anna"), 1, 4, {2, 3});
    answer(script.wait(360), 5, 5);
    script.line("");  // the time-up screen's continue prompt
    script.line("pim");
    answer(begin(script, "Béla"), 1, 1, {1});
    run(script);
    const std::vector<PassProgress> expected = {
        {"Anna", 0, 0}, {"Anna", 1, 0}, {"Anna", 2, 0}, {"Anna", 3, 1}, {"Anna", 4, 2},
        {"Anna", 5, 2}, {"Béla", 0, 0}, {"Béla", 1, 0}, {"Béla", 2, 1},
    };
    EXPECT_EQ(recorder.progress_notes, expected);
    // Time ran out over question 5: the pass's errors count the questions left unasked too,
    // which no note before the results told.
    ASSERT_EQ(recorder.passes.size(), 1u);
    EXPECT_EQ(recorder.passes[0].error_count, 27);
}

}  // namespace
}  // namespace zumplek::testing
