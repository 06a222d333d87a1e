// Whether line input can deliver a text exactly as it stands, by its own rules: the keys that
// type it, the longest line, and the conversion of the line. The settings check asks this of
// the operator words.
#pragma once

#include <cstdint>
#include <optional>

#include "text/text.hpp"

namespace zumplek {

enum class LineRefusal : std::uint8_t {
    too_long,            // longer than the longest line
    blanks_removed,      // the conversion removes the blanks at its start or end
    taken_as_quoted,     // the conversion takes it as a quoted reply and drops the quote
    more_than_one_item,  // the conversion refuses it ("Redo from start"): a comma
    not_typed,           // a character that typing it does not enter
};

// Why typing `text` and Enter at a prompt would not deliver `text`, or nothing when it would.
std::optional<LineRefusal> line_refusal(const Text& text);

}  // namespace zumplek
