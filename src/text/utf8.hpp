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

// The length a UTF-8 sequence announces by its first byte: 2 to 4 for a lead byte, else 1
// (an ASCII byte, or one that starts no sequence).
constexpr std::size_t utf8_announced_length(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Decodes the character that starts at `at` (which must be inside `s`). Overlong forms,
// surrogates and code points above U+10FFFF are invalid.
constexpr Utf8Step utf8_step(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned b0 = byte(at);
    if (b0 < 0x80) return {b0, 1, true};
    const std::size_t length = utf8_announced_length(static_cast<unsigned char>(b0));
    if (length == 1) return {0xFFFD, 1, false};
    // The payload bits of the lead byte, and the least code point of each length (a smaller
    // one would be an overlong form).
    char32_t c = b0 & (0x7Fu >> length);
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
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
