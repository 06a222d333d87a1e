// The results screen: the errors, the time, three rising tones, the mark and the goodbye,
// then the final prompt at which the teacher types one of the two operator words.
#include <array>
#include <limits>

#include "console/screen.hpp"
#include "quiz/element_questions.hpp"
#include "quiz/quiz_screens.hpp"

namespace zumplek {

namespace {

// The mark for a range of error counts, both ends included.
struct MarkBand {
    int fewest_errors;
    int most_errors;
    int mark;
    Text text;
};

const std::array<MarkBand, 5> MARK_BANDS = {{
    {0, 1, 5, "5-öst kaptál, gratulálok!"_t},
    {2, 4, 4, "4-est kaptál."_t},
    {5, 7, 3, "3-ast kaptál."_t},
    {8, 11, 2, "2-est kaptál. Eléggé gyenge teljesitmény"_t},
    {12, std::numeric_limits<int>::max(), 1, "Ez elégtelen. Tanuld meg alaposabban."_t},
}};

// Row 25 is below everything the drill draws, and printing there without a line end never
// scrolls, so the notice changes nothing else on the screen.
constexpr int NOTICE_ROW = 25;
constexpr int NOTICE_COLOUR = 12;  // light red
const Text NOT_SAVED_NOTICE = "Az eredményt nem sikerült menteni!"_t;

struct ResultsTone {
    int frequency;    // Hz
    double duration;  // tone units
};

constexpr std::array<ResultsTone, 3> RESULTS_TONES = {{{500, 5}, {1000, 5}, {1500, 5}}};

bool in_band(const MarkBand& band, int error_count) {
    return error_count >= band.fewest_errors && error_count <= band.most_errors;
}

// Draws the whole screen and returns the clock text it shows.
Text draw_results(Console& console, const QuizState& state) {
    console.clear_screen();
    console.locate(6, 3);
    console.set_color(12);
    console.print_text("V É G E   A   F E L E L E T N E K"_t, EndLine::yes);
    console.locate(8, 3);
    console.print_text("30 kérdésre"_t, EndLine::no);
    console.print_number(state.error_count, EndLine::no);
    console.print_text(" hibával válaszoltál, "_t, EndLine::yes);
    console.locate(10, 3);
    const Text time_shown = console.clock_text();
    console.print_text(time_shown, EndLine::no);
    console.print_text(" idö alatt."_t, EndLine::yes);

    for (const ResultsTone& tone : RESULTS_TONES) {
        console.play_tone(tone.frequency, tone.duration);
    }

    console.set_color(9);
    console.locate(12, 3);
    // Each band is tested on its own; the bands cover every count once, so one mark shows.
    for (const MarkBand& band : MARK_BANDS) {
        if (in_band(band, state.error_count)) {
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
    return time_shown;
}

PassRecord pass_record(const QuizState& state, const Text& time_shown) {
    PassRecord pass;
    pass.student_name = state.student_name_as_typed;  // never the screen's form
    pass.error_count = state.error_count;
    pass.time_shown = time_shown;
    pass.mark = mark_for(state.error_count);
    pass.answered_count = state.question_number - 1;
    pass.time_up = state.time_up_shown ? TimeUp::yes : TimeUp::no;
    for (const int index : state.wrong_question_indexes) {
        pass.wrong_symbols.push_back(element_question(index).symbol);
    }
    pass.answers = state.answers;
    return pass;
}

void show_not_saved_notice(Console& console) {
    console.locate(NOTICE_ROW, 1);
    console.set_color(NOTICE_COLOUR);
    console.print_text(NOT_SAVED_NOTICE, EndLine::no);
}

}  // namespace

int mark_for(int error_count) {
    for (const MarkBand& band : MARK_BANDS) {
        if (in_band(band, error_count)) return band.mark;
    }
    return MARK_BANDS.back().mark;
}

void show_results(Console& console, QuizState& state, const OperatorWords& words,
                  PassRecorder& recorder) {
    bool recorded = false;  // whether this pass was handed on (an operator word's name is not)
    for (bool first_drawing = true;; first_drawing = false) {
        const Text time_shown = draw_results(console, state);
        // A name that is one of the words was the teacher's, not a pupil's: no row for it. A
        // pass not kept is tried again at every drawing after, and told until it is saved.
        bool saved = true;
        if (!first_drawing) {
            saved = recorder.retry_unsaved() == 0;
        } else if (!words.is_operator_word(state.student_name)) {
            saved = recorder.record(pass_record(state, time_shown));
            recorded = true;
        }
        if (!saved || recorder.unsaved_count() > 0) show_not_saved_notice(console);

        // The final prompt, on the greeting's row; what the teacher types stays unseen.
        console.locate(17, 10);
        console.set_color(0);
        state.operator_word = console.input_line(Text{});

        if (words.is_restart_word(state.operator_word)) return;
        if (words.is_void_word(state.operator_word)) {
            if (recorded) recorder.void_last();
            return;  // the next pupil's pass, as after the restart word
        }
        if (words.is_quit_word(state.operator_word)) console.end_program();
    }
}

}  // namespace zumplek
