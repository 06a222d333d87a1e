// Decoding UTF-8, at compile time for the program's own texts and at run time for what users
// type and what files hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zumplek {

// One decoded character and the number of bytes it took.
struct Utf8Step {
    char32_t character;  // the code point, or U+FFFD for a byte that starts no valid sequence
    std::size_t length;  // 1 to 4
    bool valid;          // false: `length` is 1 and the byte stood alone
};

// Decodes the character that starts at `at` (which must be inside `s`). Overlong forms,
// surrogates and code points above U+10FFFF are invalid.
constexpr Utf8Step utf8_step(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned b0 = byte(at);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, least = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    if (at + length > s.size()) return {0xFFFD, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned b = byte(at + i);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1, false};
        c = (c << 6) | (b & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1, false};
    return {c, length, true};
}

// Encodes one code point as UTF-8 (for writing texts to terminals and files).
std::string utf8_encode(char32_t c);

}  // namespace zumplek
