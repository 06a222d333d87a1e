// The results screen: the errors, the time, three rising tones, the mark and the goodbye,
// then the final prompt at which the teacher types one of the two operator words.
#include <array>
#include <limits>

#include "console/screen.hpp"
#include "quiz/quiz_screens.hpp"

namespace zumplek {

namespace {

// The mark for a range of error counts, both ends included.
struct MarkBand {
    int fewest_errors;
    int most_errors;
    Text text;
};

const std::array<MarkBand, 5> MARK_BANDS = {{
    {0, 1, "5-öst kaptál, gratulálok!"_t},
    {2, 4, "4-est kaptál."_t},
    {5, 7, "3-ast kaptál."_t},
    {8, 11, "2-est kaptál. Eléggé gyenge teljesitmény"_t},
    {12, std::numeric_limits<int>::max(), "Ez elégtelen. Tanuld meg alaposabban."_t},
}};

struct ResultsTone {
    int frequency;    // Hz
    double duration;  // tone units
};

constexpr std::array<ResultsTone, 3> RESULTS_TONES = {{{500, 5}, {1000, 5}, {1500, 5}}};

void draw_results(Console& console, const QuizState& state) {
    console.clear_screen();
    console.locate(6, 3);
    console.set_color(12);
    console.print_text("V É G E   A   F E L E L E T N E K"_t, EndLine::yes);
    console.locate(8, 3);
    console.print_text("30 kérdésre"_t, EndLine::no);
    console.print_number(state.error_count, EndLine::no);
    console.print_text(" hibával válaszoltál, "_t, EndLine::yes);
    console.locate(10, 3);
    console.print_text(console.clock_text(), EndLine::no);
    console.print_text(" idö alatt."_t, EndLine::yes);

    for (const ResultsTone& tone : RESULTS_TONES) {
        console.play_tone(tone.frequency, tone.duration);
    }

    console.set_color(9);
    console.locate(12, 3);
    // Each band is tested on its own; the bands cover every count once, so one mark shows.
    for (const MarkBand& band : MARK_BANDS) {
        if (state.error_count >= band.fewest_errors && state.error_count <= band.most_errors) {
            console.print_text(Text{}, EndLine::yes);
            console.print_text(band.text, EndLine::yes);
        }
    }

    console.set_color(14);
    console.print_text(Text{}, EndLine::yes);
    console.print_text("További sikereket a kémiában!"_t, EndLine::yes);
    console.print_text(Text{}, EndLine::yes);
    console.print_text("Szia, "_t, EndLine::no);
    console.print_text(state.student_name, EndLine::no);
    console.print_text("!"_t, EndLine::yes);
}

}  // namespace

void show_results(Console& console, QuizState& state, const OperatorWords& words) {
    for (;;) {
        draw_results(console, state);

        // The final prompt, on the greeting's row; what the teacher types stays unseen.
        console.locate(17, 10);
        console.set_color(0);
        state.operator_word = console.input_line(Text{});

        if (console.compare_text(state.operator_word, words.restart_word) == 0) return;
        if (console.compare_text(state.operator_word, words.quit_word) == 0) {
            console.end_program();
        }
    }
}

}  // namespace zumplek
