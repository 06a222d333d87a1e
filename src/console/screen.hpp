// The screen model: 320 x 200 pixels in 16 colours carrying a 40 x 25 text grid, and the
// operations that draw into it. Pure model: nothing here talks to the machine; the console
// presents frames of it through the platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/platform.hpp"
#include "text/text.hpp"

namespace zumplek {

inline constexpr int SCREEN_WIDTH = Frame::WIDTH;
inline constexpr int SCREEN_HEIGHT = Frame::HEIGHT;
inline constexpr int TEXT_COLUMNS = 40;
inline constexpr int TEXT_ROWS = 25;
inline constexpr int LAST_SCROLL_ROW = 24;
inline constexpr int GRAPHICS_MODE = 7;  // the 320 x 200 16-colour screen

// The 16 standard colours, at the levels 0x00, 0x55, 0xAA and 0xFF (6 is brown, 0xAA5500).
extern const std::array<Rgb, 16> STANDARD_COLOURS;

struct ScreenState {
    std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{};  // colour numbers 0..15
    int background = 0;  // the standard colour that colour number 0 shows as
    int foreground = 7;  // colour number of characters drawn from now on
    int cursor_row = 1;
    int cursor_column = 1;  // 41: the cursor has passed the right edge of its row
    bool mode_selected = false;
    bool changed = true;  // drawn into since the last frame was presented
};

enum class EndLine : bool { no, yes };
enum class Fill : bool { outline, filled };
enum class CursorShape : bool { full_block, lower_half_block };  // overwrite / insert mode

// Bad arguments throw FatalError(ILLEGAL_FUNCTION_CALL) and leave the screen unchanged.
void set_screen_mode(ScreenState& screen, int mode);
void clear_screen(ScreenState& screen);
void set_color(ScreenState& screen, int foreground, std::optional<int> background = std::nullopt);
void locate(ScreenState& screen, int row, int column);
// One character cell at the cursor (codes 32..255; lower codes draw their glyph too).
void put_char(ScreenState& screen, std::uint8_t code);
// Column 1 of the next row, scrolling rows 1 to 24 up when on row 24 or 25.
void end_line(ScreenState& screen);
// All 25 rows move up by one and row 25 is cleared: the scroll of the console's own output
// (the program's end reports) at the bottom row. The cursor is not moved.
void scroll_screen_up(ScreenState& screen);
// Prints by the placing rule: a text that does not fit in the rest of the row begins the next.
void print_text(ScreenState& screen, const Text& text, EndLine end);
// " 7 ", "-3 ", " 12 ": sign or blank, digits, blank; printed like print_text.
void print_number(ScreenState& screen, double value, EndLine end);
Text number_text(double value);
Text char_text(int code);
// Corners in either order, pixels outside the screen skipped; cursor and colours unchanged.
void draw_rectangle(ScreenState& screen, int x1, int y1, int x2, int y2, int colour, Fill fill);
// Draws (or, drawn again, removes) the cursor mark at the cursor's cell by exclusive-or with
// the foreground.
void toggle_cursor_mark(ScreenState& screen, CursorShape shape);
// The picture as the pupil sees it: colour 0 shows the background colour.
Frame render_frame(const ScreenState& screen);

}  // namespace zumplek
