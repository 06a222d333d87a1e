#include "console/line_input.hpp"

#include <new>

#include "console/line_conversion.hpp"
#include "console/line_editor.hpp"

namespace zumplek {

namespace {

constexpr auto PROMPT_MARK = "? "_t;
constexpr auto REDO_FROM_START = "Redo from start"_t;
constexpr auto OUT_OF_STRING_SPACE = "Out of string space"_t;

void put_text(ScreenState& screen, const Text& text) {
    for (std::size_t i = 0; i < text.size(); ++i) put_char(screen, text[i]);
}

// The console's own messages are drawn from their constant bytes: they need no memory, not
// even when memory has run out.
template <std::size_t N>
void put_text(ScreenState& screen, const literal_detail::Cp437Literal<N>& text) {
    for (const std::uint8_t code : text.bytes) put_char(screen, code);
}

// After a line that cannot be delivered: the message two rows below the line, and the cursor
// at column 1 of the row after it, where the next prompt mark goes.
void redo_from_start(ScreenState& screen) {
    end_line(screen);
    put_text(screen, REDO_FROM_START);
    end_line(screen);
}

// The typed form of the item that stands at `item` in the line.
std::string typed_item(const EditedLine& line, const LineItem& item) {
    std::string utf8;
    for (std::size_t i = item.start; i < item.start + item.length; ++i) {
        utf8 += utf8_encode(line.typed[i]);
    }
    return utf8;
}

}  // namespace

Text read_line(ScreenState& screen, KeySource& keys, Bell& bell, const Text& prompt,
               BreakKeys break_keys) {
    return read_typed_line(screen, keys, bell, prompt, break_keys).text;
}

TypedLine read_typed_line(ScreenState& screen, KeySource& keys, Bell& bell, const Text& prompt,
                          BreakKeys break_keys) {
    for (;;) {
        put_text(screen, prompt);
        put_text(screen, PROMPT_MARK);
        const EditedLine line = edit_line(screen, keys, bell, break_keys);
        end_line(screen);
        try {
            if (const std::optional<LineItem> item = find_line_item(line.bytes)) {
                return {Text::from_bytes(
                            std::string_view(line.bytes).substr(item->start, item->length)),
                        typed_item(line, *item)};
            }
        } catch (const std::bad_alloc&) {
            end_line(screen);
            put_text(screen, OUT_OF_STRING_SPACE);
        }
        redo_from_start(screen);
    }
}

}  // namespace zumplek
