// Text from a file made safe to print on a terminal, and cut to a width for the report's
// columns. A name in a results file can hold anything, and a terminal acts on control codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zumplek {

// `bytes` with every character a terminal could act on shown as '?': C0 and C1 controls (as
// bytes and as code points), DEL, the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069), the line and paragraph separators, and every byte that is
// not part of valid UTF-8. The rest stays as it was, so the result is valid UTF-8.
std::string terminal_safe(std::string_view bytes);

// How many characters valid UTF-8 text shows (one column per code point).
std::size_t shown_width(std::string_view utf8);

// Valid UTF-8 text cut to at most `width` characters; a text that was longer ends in "…".
std::string cut_to_width(std::string_view utf8, std::size_t width);

// Valid UTF-8 text cut to `width` and then filled with blanks to `width` characters.
std::string fitted(std::string_view utf8, std::size_t width);

}  // namespace zumplek
