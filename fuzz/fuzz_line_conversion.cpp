// The conversion of an edited line into the one text it holds, on any bytes. Promises checked:
//  - nothing crashes and the text is never longer than the line;
//  - blanks before the line change nothing;
//  - nothing only for a line that holds more than one item: a comma outside a leading quoted
//    text, or more than blanks after the closing quote;
//  - a text that needs no conversion converts to itself, and any text without a double quote
//    comes back whole from between two quotes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_conversion.hpp"
#include "fuzz_check.hpp"

namespace zumplek {
namespace {

using fuzz::check;

std::string bytes_of(const Text& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) out += static_cast<char>(text[i]);
    return out;
}

// Whether the line holds more than one item, by the rule as the pupil would apply it.
bool holds_more_than_one_item(std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    if (line[start] != '"') return line.find(',', start) != std::string_view::npos;
    const std::size_t close = line.find('"', start + 1);
    return close != std::string_view::npos &&
           line.find_first_not_of(' ', close + 1) != std::string_view::npos;
}

// A text that line input delivers exactly as it stands.
bool needs_no_conversion(std::string_view text) {
    return !text.empty() && text.front() != ' ' && text.front() != '"' && text.back() != ' ' &&
           text.find(',') == std::string_view::npos;
}

}  // namespace
}  // namespace zumplek

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumplek;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<Text> text = convert_line(line);
    check(text.has_value() != holds_more_than_one_item(line),
          "nothing exactly when the line holds more than one item");
    check(convert_line(" " + std::string(line)) == text, "leading blanks change nothing");
    if (!text) return 0;
    const std::string bytes = bytes_of(*text);
    check(bytes.size() <= line.size(), "the text is no longer than the line");
    check(line.find(bytes) != std::string_view::npos, "the text is a piece of the line");
    if (needs_no_conversion(bytes)) {
        check(convert_line(bytes) == text, "a text that needs no conversion is itself");
    }
    if (bytes.find('"') == std::string::npos) {
        check(convert_line("\"" + bytes + "\"") == text, "a quoted text comes back whole");
    }
    return 0;
}
