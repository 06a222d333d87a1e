/*
 * Draws characters, boxes and the cursor mark as colour numbers into the pixel array of
 * ScreenState, and builds the frame to show from it. Printed text goes from print_text through
 * put_char to the font's glyphs, while end_line moves the cursor and scrolls. The characters
 * themselves are not stored, so scrolling moves pixels. The background is no pixel value: pixels
 * of colour 0 take it through the palette in render_frame. Operations that alter the picture set
 * the changed flag, and nothing here resets it.
 */
#include "console/screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console_errors.hpp"
#include "console/font.hpp"

namespace zumplek {

const std::array<Rgb, 16> STANDARD_COLOURS = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

namespace {

constexpr int CELL_SIZE = 8;
constexpr std::uint8_t FULL_BLOCK = 219;
constexpr std::uint8_t LOWER_HALF_BLOCK = 220;

bool is_colour(int colour) {
    return colour >= 0 && colour <= 15;
}

// Pixels lie row after row, so x 0, y 1 is index 320. The coordinates must already be on the
// screen.
std::uint8_t& pixel(ScreenState& screen, int x, int y) {
    return screen.pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
}

// Sets the pixels of the inclusive box, already known to lie on the screen.
void fill_box(ScreenState& screen, int left, int top, int right, int bottom, std::uint8_t colour) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) pixel(screen, x, y) = colour;
}

// The inclusive box clipped to the screen; false when nothing of it is on the screen.
bool clip_box(int& left, int& top, int& right, int& bottom) {
    // The corners must come in order. A box wholly to the left, say from -20 to -5, gets left 0
    // and right -5, and the crossed edges show that nothing remains.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, SCREEN_WIDTH - 1);
    bottom = std::min(bottom, SCREEN_HEIGHT - 1);
    return left <= right && top <= bottom;
}

void fill_clipped(ScreenState& screen, int left, int top, int right, int bottom,
                  std::uint8_t colour) {
    if (!clip_box(left, top, right, bottom)) return;
    fill_box(screen, left, top, right, bottom, colour);
    screen.changed = true;
}

// Calls `visit(pixel, set)` for each pixel of the cursor's cell, `set` where the glyph of
// `code` has a pixel.
template <typename Visit>
void for_each_cell_pixel(ScreenState& screen, std::uint8_t code, Visit visit) {
    // The cursor column must be 1 to 40: column 41 would start at x 320, which is the next pixel
    // row. Put_char wraps first and toggle_cursor_mark returns early for this reason.
    const auto& glyph = FONT_GLYPHS[code];
    const int left = (screen.cursor_column - 1) * CELL_SIZE;
    const int top = (screen.cursor_row - 1) * CELL_SIZE;
    for (int y = 0; y < CELL_SIZE; ++y) {
        // The highest bit is the leftmost pixel: a glyph byte of 0xC0 sets x 0 and 1 of the cell.
        const unsigned bits = glyph[static_cast<std::size_t>(y)];
        for (int x = 0; x < CELL_SIZE; ++x)
            visit(pixel(screen, left + x, top + y), (bits & (0x80u >> x)) != 0);
    }
}

// Rows 2 to `last_row` move up by one row and `last_row` becomes colour 0; the rows below it
// are not touched.
void scroll_rows_up(ScreenState& screen, int last_row) {
    // A text row is 320 x 8 = 2560 pixels of one byte each. With last_row 24 the region is 61440
    // bytes, exactly where row 25 begins. Source and target overlap, hence memmove.
    constexpr std::size_t row_pixels = SCREEN_WIDTH * CELL_SIZE;
    const std::size_t region_pixels = row_pixels * static_cast<std::size_t>(last_row);
    std::uint8_t* const region = screen.pixels.data();
    std::memmove(region, region + row_pixels, region_pixels - row_pixels);
    std::memset(region + region_pixels - row_pixels, 0, row_pixels);
    screen.changed = true;
}

std::string whole_digits(double magnitude) {
    // The caller passes magnitudes below 1e7, so the conversion cannot overflow.
    return std::to_string(static_cast<long long>(magnitude));
}

// Up to 7 significant digits, as a 32-bit float carries; exponent form for large or tiny
// values, trailing zeros of a fraction dropped ("0.5", "1.234568E+07", "INF", "NAN").
std::string general_digits(double magnitude) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7G", magnitude);
    return buffer;
}

}  // namespace

void set_screen_mode(ScreenState& screen, int mode) {
    if (mode != GRAPHICS_MODE) illegal_function_call();
    // Just the first selection resets the screen; a later one keeps picture, colours and cursor.
    // The mode is checked before this, so a wrong one throws even then.
    if (screen.mode_selected) return;
    screen.pixels.fill(0);
    screen.background = 0;
    screen.foreground = 15;
    screen.cursor_row = 1;
    screen.cursor_column = 1;
    screen.mode_selected = true;
    screen.changed = true;
}

void clear_screen(ScreenState& screen) {
    screen.pixels.fill(0);
    screen.cursor_row = 1;
    screen.cursor_column = 1;
    screen.changed = true;
}

void set_color(ScreenState& screen, int foreground, std::optional<int> background) {
    if (!is_colour(foreground) || (background && !is_colour(*background))) illegal_function_call();
    screen.foreground = foreground;
    // A new background recolours the colour 0 pixels already there, so the picture has changed; a
    // new foreground affects later drawing alone.
    if (background && *background != screen.background) {
        screen.background = *background;
        screen.changed = true;
    }
}

void locate(ScreenState& screen, int row, int column) {
    if (row < 1 || row > TEXT_ROWS || column < 1 || column > TEXT_COLUMNS) illegal_function_call();
    screen.cursor_row = row;
    screen.cursor_column = column;
}

void put_char(ScreenState& screen, std::uint8_t code) {
    // Wrapping waits for the next character. One put in column 40 leaves the cursor at 41, so
    // filling row 24 to its edge does not scroll yet.
    if (screen.cursor_column > TEXT_COLUMNS) end_line(screen);
    const auto colour = static_cast<std::uint8_t>(screen.foreground);
    // Unset pixels are written as 0, so the cell's former content is erased, not drawn over.
    for_each_cell_pixel(screen, code,
                        [colour](std::uint8_t& p, bool set) { p = set ? colour : 0; });
    ++screen.cursor_column;
    screen.changed = true;
}

void end_line(ScreenState& screen) {
    screen.cursor_column = 1;
    // From row 25 the cursor goes back to row 24, and row 25 keeps its content. From row 23 it
    // just steps down.
    if (screen.cursor_row >= LAST_SCROLL_ROW) {
        scroll_rows_up(screen, LAST_SCROLL_ROW);
        screen.cursor_row = LAST_SCROLL_ROW;
    } else {
        ++screen.cursor_row;
    }
}

void scroll_screen_up(ScreenState& screen) {
    scroll_rows_up(screen, TEXT_ROWS);
}

void print_text(ScreenState& screen, const Text& text, EndLine end) {
    // Column 38 leaves 3 cells, so a text of 4 starts on the next row; column 41 leaves none. An
    // empty text never moves the cursor. A text longer than 40 also starts at column 1, and
    // put_char wraps the remainder.
    const auto free_cells = static_cast<std::size_t>(TEXT_COLUMNS + 1 - screen.cursor_column);
    if (text.size() > free_cells && screen.cursor_column != 1) end_line(screen);
    for (std::size_t i = 0; i < text.size(); ++i) put_char(screen, text[i]);
    if (end == EndLine::yes) end_line(screen);
}

Text number_text(double value) {
    const double magnitude = std::fabs(value);
    // Whole numbers up to 9999999 print in full; 1e7 would need an eighth digit and prints as
    // 1E+07. Infinity equals its own truncation, so it needs the finite test or the limit to keep
    // it from the integer conversion.
    const bool whole = std::isfinite(value) && std::trunc(value) == value && magnitude < 1e7;
    const std::string digits = whole ? whole_digits(magnitude) : general_digits(magnitude);
    // The magnitude carries no sign, so it is added here. Negative zero has its sign bit set but
    // prints as " 0 ".
    const char sign = std::signbit(value) && value != 0 ? '-' : ' ';
    return Text::from_bytes(sign + digits + ' ');
}

void print_number(ScreenState& screen, double value, EndLine end) {
    print_text(screen, number_text(value), end);
}

Text char_text(int code) {
    if (code < 0 || code > 255) illegal_function_call();
    Text text;
    text.push_back(static_cast<std::uint8_t>(code));
    return text;
}

void draw_rectangle(ScreenState& screen, int x1, int y1, int x2, int y2, int colour, Fill fill) {
    // The low four bits are kept instead of throwing, so 17 draws as 1.
    const auto c = static_cast<std::uint8_t>(colour & 0x0F);
    const int left = std::min(x1, x2);
    const int right = std::max(x1, x2);
    const int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    if (fill == Fill::filled) {
        fill_clipped(screen, left, top, right, bottom, c);
        return;
    }
    // Each side is clipped by itself. Clipping the whole box first would draw an off-screen side
    // along the screen's border.
    fill_clipped(screen, left, y2, right, y2, c);
    fill_clipped(screen, left, y1, right, y1, c);
    fill_clipped(screen, x2, top, x2, bottom, c);
    fill_clipped(screen, x1, top, x1, bottom, c);
}

// Exclusive-or undoes itself: foreground 15 over a pixel of 7 gives 8, and a second time gives 7
// again. Shape, foreground and cursor position must therefore be the same for both calls, with
// nothing drawn in the cell between them. Foreground 0 would change no pixel.
void toggle_cursor_mark(ScreenState& screen, CursorShape shape) {
    // Column 41 has no cell to mark; line input never waits there (it wraps first).
    if (screen.foreground == 0 || screen.cursor_column > TEXT_COLUMNS) return;
    const std::uint8_t mark = shape == CursorShape::full_block ? FULL_BLOCK : LOWER_HALF_BLOCK;
    const auto colour = static_cast<std::uint8_t>(screen.foreground);
    for_each_cell_pixel(screen, mark, [colour](std::uint8_t& p, bool set) {
        if (set) p ^= colour;
    });
    screen.changed = true;
}

Frame render_frame(const ScreenState& screen) {
    Frame frame;
    frame.pixels = screen.pixels;
    frame.palette = STANDARD_COLOURS;
    // Just entry 0 is replaced, so with background 1 both colour numbers 0 and 1 show blue, while
    // the stored pixels stay as they were.
    frame.palette[0] = STANDARD_COLOURS[static_cast<std::size_t>(screen.background)];
    return frame;
}

}  // namespace zumplek
