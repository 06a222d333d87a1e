#include <gtest/gtest.h>

#include "quiz/quiz_screens.hpp"
#include "support/quiz_fixture.hpp"

namespace zumplek::testing {
namespace {

class InstructionScreen : public QuizFixture {
protected:
    // The instruction screen after the title screen took `name`, with `replies` typed at the
    // start prompt. Returns whether the screen accepted a reply before the script ran out.
    bool show(std::string_view name, const std::vector<std::string>& replies) {
        start(ScriptBuilder().line(name).lines(replies));
        show_title_screen(console(), state);
        try {
            show_instruction_screen(console(), state);
            return true;
        } catch (const QuitRequested&) {
            return false;
        }
    }
    QuizState state;
};

TEST_F(InstructionScreen, ShowsTheTaskInItsColoursOnBlack) {
    ASSERT_TRUE(show("Anna", {"k"}));
    EXPECT_EQ(screen().background, 0);
    EXPECT_EQ(row(2), "    Üdvözöllek,Anna!");
    EXPECT_EQ(colour(2, 5), 9);
    EXPECT_EQ(row(4), " A feladat a következö:");
    EXPECT_EQ(colour(4, 2), 9);
    EXPECT_EQ(row(7), " A képernyön feltünö elem");
    EXPECT_EQ(colour(7, 2), 10);
    EXPECT_EQ(row(9), " zumplekét kell beírnod.");
    EXPECT_EQ(colour(9, 2), 10);
    EXPECT_EQ(row(13), " Összesen 30 kérdésre 6 perc idöd lesz.");
    EXPECT_EQ(colour(13, 2), 12);
    EXPECT_EQ(row(15), " Ha kezdhetünk, nyomd meg a >K<");
    EXPECT_EQ(colour(15, 2), 9);
    EXPECT_EQ(row(17), " billentyüt és üss >ENTER<-t!");
    EXPECT_EQ(colour(17, 2), 9);
    EXPECT_EQ(row(20), "         ? k");
    EXPECT_EQ(colour(20, 10), 9);
    EXPECT_EQ(screen().foreground, 9);
    // Nothing of the title screen is left.
    for (const int r : {1, 3, 5, 6, 8, 10, 11, 12, 14, 16, 18, 19, 21, 22, 23, 24, 25})
        EXPECT_EQ(row(r), "") << "row " << r;
}

TEST_F(InstructionScreen, PlacesTheWelcomeByTheNamesLength) {
    struct Case {
        std::string name;
        std::string row2;
        std::string row3;
    };
    const std::string name25(25, 'x');
    const std::string name26(26, 'y');
    const Case cases[] = {
        {"", "    Üdvözöllek,!", ""},
        {"Kovács Ödön", "    Üdvözöllek,Kovács Ödön!", ""},
        // 25 characters fill row 2 to its edge, and "!" begins row 3.
        {name25, "    Üdvözöllek," + name25, "!"},
        // 26 do not fit after the comma and begin row 3 themselves.
        {name26, "    Üdvözöllek,", name26 + "!"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(show(c.name, {"K"})) << c.name;
        EXPECT_EQ(row(2), c.row2) << c.name;
        EXPECT_EQ(row(3), c.row3) << c.name;
    }
}

TEST_F(InstructionScreen, AcceptsOnlyTheStartKeyAskingAgainInPlace) {
    struct Case {
        std::vector<std::string> replies;
        bool accepted;  // by the last reply; every earlier one is refused
    };
    const Case cases[] = {
        {{"k"}, true},      {{"K"}, true},
        {{"   k  "}, true}, {{"\"K\""}, true},
        {{"kk"}, false},    {{"x", "", "Kezdjük", "k k", "K"}, true},
        {{"ok"}, false},    {{""}, false},
        {{"k,"}, false},  // "Redo from start" inside line input, then nothing more typed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show("Anna", c.replies), c.accepted) << c.replies.back();
        // Every attempt was asked at row 20, column 10, and the screen was not redrawn.
        EXPECT_EQ(cells(20, 10, 2), "? ") << c.replies.back();
        EXPECT_EQ(row(2), "    Üdvözöllek,Anna!");
        if (c.accepted) {
            EXPECT_EQ(state.start_reply.to_utf8() == "k" || state.start_reply.to_utf8() == "K",
                      true);
            EXPECT_EQ(row(21), "");
        }
    }
}

TEST_F(InstructionScreen, ShowsTheLastRefusedReplyUnderTheNextAttempt) {
    EXPECT_TRUE(show("Anna", {"Kezdjük", "kk", "k"}));
    // Each attempt typed over the one before from column 12; the rest of the longer stays.
    EXPECT_EQ(row(20), "         ? kkzdjük");
    EXPECT_EQ(state.start_reply, "k"_t);
}

}  // namespace
}  // namespace zumplek::testing
