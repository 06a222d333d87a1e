/*
 * Judges a text by running the conversion and the key mapping themselves, so the verdict follows
 * any change to either.
 */
#include "console/line_delivery.hpp"

#include "console/line_conversion.hpp"
#include "console/line_editor.hpp"
#include "console/line_input.hpp"
#include "console/line_keys.hpp"
#include "text/cp437.hpp"

namespace zumplek {

namespace {

constexpr std::uint8_t BLANK = ' ';

// Whether typing the character that `code` shows enters `code` into the line.
bool typing_enters(std::uint8_t code) {
    // The code must survive the trip to Unicode and back through the key mapping; an editing key
    // or a different code fails.
    const LineKey key = line_key(KeyPress::of_character(CP437_TO_UNICODE[code]));
    return key.action == LineAction::enter_character && key.character == code;
}

}  // namespace

std::optional<LineRefusal> line_refusal(const Text& text) {
    if (text.size() > MAX_LINE_LENGTH) return LineRefusal::too_long;
    const std::optional<Text> delivered = convert_line(text.bytes());
    // An empty optional differs from every text, so a refused line enters here as well as an
    // altered one.
    if (delivered != text) {
        // Blanks are tested first: ` a,b` gives blanks_removed despite its comma.
        if (!text.empty() && (text[0] == BLANK || text[text.size() - 1] == BLANK)) {
            return LineRefusal::blanks_removed;
        }
        return delivered ? LineRefusal::taken_as_quoted : LineRefusal::more_than_one_item;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!typing_enters(text[i])) return LineRefusal::not_typed;
    }
    return std::nullopt;
}

}  // namespace zumplek
