/*
 * Locates the item as a start and length, not a copy, so a caller can cut the same range from data
 * kept beside the bytes.
 */
#include "console/line_conversion.hpp"

namespace zumplek {

namespace {

constexpr char BLANK = ' ';
constexpr char QUOTE = '"';
constexpr char COMMA = ',';

std::size_t skip_blanks(std::string_view line, std::size_t at) {
    while (at < line.size() && line[at] == BLANK) ++at;
    return at;
}

}  // namespace

std::optional<LineItem> find_line_item(std::string_view line) {
    const std::size_t start = skip_blanks(line, 0);
    if (start < line.size() && line[start] == QUOTE) {
        const std::size_t close = line.find(QUOTE, start + 1);
        const std::size_t end = close == std::string_view::npos ? line.size() : close;
        // An unclosed quote runs to the end of the line, trailing blanks included. When closed, as
        // in `  "ab" `, start is 2 and close is 5, giving {3, 2}.
        if (close != std::string_view::npos && skip_blanks(line, close + 1) != line.size()) {
            return std::nullopt;  // more than blanks after the closing quote
        }
        return LineItem{start + 1, end - start - 1};
    }
    // Quotes further in do not shield a comma: `a"b,c"` is refused.
    const std::size_t comma = line.find(COMMA, start);
    if (comma != std::string_view::npos) return std::nullopt;  // more than one item
    // An empty or all-blank line stops at start and gives length 0, an empty item and not a
    // refusal.
    std::size_t end = line.size();
    while (end > start && line[end - 1] == BLANK) --end;
    return LineItem{start, end - start};
}

std::optional<Text> convert_line(std::string_view line) {
    const std::optional<LineItem> item = find_line_item(line);
    if (!item) return std::nullopt;
    return Text::from_bytes(line.substr(item->start, item->length));
}

}  // namespace zumplek
