// The conversion of an edited line into the one text it holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text/text.hpp"

namespace zumplek {

// Where the one item of an edited line stands in it, by the rules of convert_line.
struct LineItem {
    std::size_t start;
    std::size_t length;
};
std::optional<LineItem> find_line_item(std::string_view line_bytes);

// The conversion of an edited line into the one text it holds: leading blanks skipped, a
// quoted text taken whole, else up to the end with trailing blanks removed. Nothing when the
// line holds more than one item ("Redo from start").
std::optional<Text> convert_line(std::string_view line_bytes);

}  // namespace zumplek
