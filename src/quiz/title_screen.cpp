// The title screen: a double-line frame, four rectangles, the subject, the title and the
// grade on yellow, and the name entry in the dark grey bar.
#include "console/screen.hpp"
#include "quiz/quiz_screens.hpp"

namespace zumplek {

namespace {

constexpr int VERTICAL_LINE = 186;    // ║
constexpr int TOP_RIGHT = 187;        // ╗
constexpr int BOTTOM_RIGHT = 188;     // ╝
constexpr int BOTTOM_LEFT = 200;      // ╚
constexpr int TOP_LEFT = 201;         // ╔
constexpr int HORIZONTAL_LINE = 205;  // ═

// One frame character at its cell, ending the line as every item of the frame does.
void frame_char(Console& console, int row, int column, int code) {
    console.locate(row, column);
    console.print_text(console.char_text(code), EndLine::yes);
}

void draw_frame(Console& console) {
    for (int frame_row = 7; frame_row <= 16; ++frame_row) {
        frame_char(console, frame_row, 9, VERTICAL_LINE);
    }
    for (int frame_column = 10; frame_column <= 30; ++frame_column) {
        frame_char(console, 6, frame_column, HORIZONTAL_LINE);
    }
    for (int frame_column = 10; frame_column <= 30; ++frame_column) {
        frame_char(console, 17, frame_column, HORIZONTAL_LINE);
    }
    for (int frame_row = 7; frame_row <= 16; ++frame_row) {
        frame_char(console, frame_row, 31, VERTICAL_LINE);
    }
    frame_char(console, 17, 9, BOTTOM_LEFT);
    frame_char(console, 17, 31, BOTTOM_RIGHT);
    frame_char(console, 6, 31, TOP_RIGHT);
    frame_char(console, 6, 9, TOP_LEFT);
}

}  // namespace

void show_title_screen(Console& console, QuizState& state) {
    console.clear_screen();
    console.set_screen_mode(GRAPHICS_MODE);
    console.set_color(5, 14);  // magenta on yellow

    draw_frame(console);

    console.draw_rectangle(1, 1, 318, 20, 2, Fill::outline);      // around the credit line
    console.draw_rectangle(80, 80, 230, 120, 12, Fill::outline);  // around the title
    console.draw_rectangle(50, 140, 268, 180, 9, Fill::outline);  // around the name entry
    console.draw_rectangle(55, 155, 263, 175, 8, Fill::filled);   // the bar behind the name

    console.set_color(1);
    console.locate(2, 2);
    console.print_text(CREDIT_LINE, EndLine::yes);

    console.set_color(4);
    console.locate(8, 17);
    console.print_text("KÉMIA"_t, EndLine::yes);
    console.locate(12, 14);
    console.print_text("Z U M P L E K"_t, EndLine::yes);
    console.locate(14, 17);
    console.print_text("7. OSZT."_t, EndLine::yes);

    console.locate(19, 9);
    console.set_color(9);
    console.print_text("kérlek, ird ide a neved!"_t, EndLine::yes);

    console.locate(21, 10);
    console.set_color(12);
    TypedLine name = console.input_typed_line(Text{});
    state.student_name = std::move(name.text);
    state.student_name_as_typed = std::move(name.typed);
}

}  // namespace zumplek
