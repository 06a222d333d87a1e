// The Latin letters of the Unicode character database and the letter each is built on, so
// that a letter code page 437 lacks can be typed as the nearest one it has (Á as A, Ł as L).
// The table is made at build time from Debian's unicode-data (cmake/make_latin_letters.cmake).
#pragma once

#include <optional>
#include <span>

namespace zumplek {

struct BaseLetter {
    char32_t letter;
    char32_t base;  // the first character of its canonical decomposition, or of its name
};

// Every Latin letter that has a base letter, in the order of the code points.
std::span<const BaseLetter> base_letters();

// The base letter of `letter` (Ǻ: Å, Å: A, Ł: L), or nothing for a character that is no Latin
// letter built on another (A, ß, symbols, other scripts).
std::optional<char32_t> latin_base_letter(char32_t letter);

}  // namespace zumplek
