#include <gtest/gtest.h>

#include "quiz/quiz_screens.hpp"
#include "support/quiz_fixture.hpp"

namespace zumplek::testing {
namespace {

class TitleScreen : public QuizFixture {
protected:
    void show(std::string_view name) {
        start(ScriptBuilder().line(name));
        show_title_screen(console(), state);
    }
    // How many pixels of the screen have colour number `c`.
    int pixels_of(int c) {
        int n = 0;
        for (const std::uint8_t p : screen().pixels) n += (p == c);
        return n;
    }
    QuizState state;
};

TEST(CreditLine, FillsColumnsTwoToThirtyNine) {
    const Text credit = CREDIT_LINE;
    EXPECT_EQ(credit.size(), 38u);
    EXPECT_NE(credit.to_utf8().find("ZUMPLEK"), std::string::npos);
    EXPECT_NE(credit.to_utf8().find("2026"), std::string::npos);
}

TEST_F(TitleScreen, DrawsTheFrameWithItsCorners) {
    show("Anna");
    EXPECT_EQ(cells(6, 9, 1), "╔");
    EXPECT_EQ(cells(6, 31, 1), "╗");
    EXPECT_EQ(cells(17, 9, 1), "╚");
    EXPECT_EQ(cells(17, 31, 1), "╝");
    EXPECT_EQ(cells(10, 9, 1), "║");
    for (int r = 7; r <= 16; ++r) {
        EXPECT_EQ(cells(r, 9, 1), "║") << "row " << r;
        EXPECT_EQ(cells(r, 31, 1), "║") << "row " << r;
        EXPECT_EQ(colour(r, 9), 5);
        EXPECT_EQ(colour(r, 31), 5);
    }
    for (int c = 10; c <= 30; ++c) {
        EXPECT_EQ(cells(6, c, 1), "═") << "column " << c;
        EXPECT_EQ(cells(17, c, 1), "═") << "column " << c;
        EXPECT_EQ(colour(6, c), 5);
        EXPECT_EQ(colour(17, c), 5);
    }
    // Nothing of the frame spills outside its cells.
    EXPECT_EQ(cells(5, 9, 1), " ");
    EXPECT_EQ(cells(6, 8, 1), " ");
    EXPECT_EQ(cells(17, 32, 1), " ");
}

TEST_F(TitleScreen, ShowsTheTextsInTheirColoursOnYellow) {
    show("Anna");
    EXPECT_EQ(screen().background, 14);
    EXPECT_EQ(cells(2, 2, 38), CREDIT_LINE.operator Text().to_utf8());
    EXPECT_EQ(colour(2, 2), 1);
    EXPECT_EQ(cells(8, 17, 5), "KÉMIA");
    EXPECT_EQ(colour(8, 17), 4);
    EXPECT_EQ(cells(12, 14, 13), "Z U M P L E K");
    EXPECT_EQ(colour(12, 14), 4);
    EXPECT_EQ(cells(14, 17, 8), "7. OSZT.");
    EXPECT_EQ(colour(14, 24), 4);
    EXPECT_EQ(cells(19, 9, 24), "kérlek, ird ide a neved!");
    EXPECT_EQ(colour(19, 9), 9);
}

TEST_F(TitleScreen, DrawsTheFourRectangles) {
    show("");
    // The credit line's outline, corners and edges.
    for (const auto& [x, y] : {std::pair{1, 1}, {318, 1}, {1, 20}, {318, 20}, {160, 1}, {1, 5}})
        EXPECT_EQ(pixel(x, y), 2) << x << "," << y;
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(160, 19), 0);  // inside the outline, below the credit line
    // The title's outline inside the frame.
    for (const auto& [x, y] : {std::pair{80, 80}, {230, 80}, {80, 120}, {230, 120}, {150, 120}})
        EXPECT_EQ(pixel(x, y), 12) << x << "," << y;
    EXPECT_EQ(pixel(81, 81), 0);
    // The outline around the name entry, and the dark grey bar inside it.
    for (const auto& [x, y] : {std::pair{50, 140}, {268, 140}, {50, 180}, {268, 180}, {50, 160}})
        EXPECT_EQ(pixel(x, y), 9) << x << "," << y;
    EXPECT_EQ(pixel(51, 141), 0);
    for (const auto& [x, y] : {std::pair{55, 155}, {263, 155}, {55, 175}, {263, 175}, {160, 170}})
        EXPECT_EQ(pixel(x, y), 8) << x << "," << y;
    EXPECT_EQ(pixel(54, 155), 0);
    EXPECT_EQ(pixel(264, 175), 0);
    // The bar loses exactly the two cells of the prompt mark, which stands on it.
    EXPECT_EQ(pixels_of(8), 209 * 21 - 2 * 64);
    EXPECT_EQ(pixels_of(2), 672);
}

TEST_F(TitleScreen, ReadsTheNameOnTheBarInLightRed) {
    show("Kovács Ödön");
    EXPECT_EQ(state.student_name, "Kovács Ödön"_t);
    EXPECT_EQ(cells(21, 10, 13), "? Kovács Ödön");
    EXPECT_EQ(colour(21, 10), 12);
    EXPECT_EQ(colour(21, 12), 12);
    // Each character cell is whole: its ground is colour 0 (yellow), not the bar's grey.
    EXPECT_EQ(pixel(9 * 8 + 7, 20 * 8 + 7), 0);
    EXPECT_EQ(pixel(8 * 8 + 7, 20 * 8 + 7), 8);  // the bar just left of the prompt mark
    EXPECT_EQ(colour(21, 9), 8);
}

TEST_F(TitleScreen, TakesAnEmptyName) {
    show("   ");
    EXPECT_EQ(state.student_name, Text{});
}

}  // namespace
}  // namespace zumplek::testing
