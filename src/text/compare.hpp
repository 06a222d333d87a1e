// The order of texts, as the drill compares a typed word with an operator word.
#pragma once

#include <compare>

#include "text/text.hpp"

namespace zumplek {

// Byte-by-byte order of unsigned code-page-437 values over the shorter length, then by length.
std::strong_ordering compare_text(const Text& first, const Text& second);

}  // namespace zumplek
