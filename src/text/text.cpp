/*
 * Converts between code page 437 and UTF-8. On the way out each byte is looked up in
 * CP437_TO_UNICODE and encoded; on the way in the text is decoded step by step and cp437_typed
 * picks the code, or refuses the character.
 */
#include "text/text.hpp"

namespace zumplek {

std::string utf8_encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 (é) gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string Text::to_utf8() const {
    std::string out;
    out.reserve(bytes_.size());
    for (const char b : bytes_) out += utf8_encode(CP437_TO_UNICODE[static_cast<unsigned char>(b)]);
    return out;
}

bool text_from_utf8(std::string_view utf8, Text& out) {
    out = Text{};
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Step step = utf8_step(utf8, at);
        if (!step.valid) {
            // The byte itself is taken as the code: a lone 0x82 becomes é.
            out.push_back(static_cast<std::uint8_t>(utf8[at]));
        } else {
            const auto code = cp437_typed(step.character);
            if (!code) return false;
            out.push_back(*code);
        }
        at += step.length;
    }
    return true;
}

}  // namespace zumplek
