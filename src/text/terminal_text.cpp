/*
 * Cleans text for a terminal and fits it into columns. Widths count the bytes that are not UTF-8
 * continuation bytes (10xxxxxx), so cutting and padding rely on valid UTF-8, which terminal_safe
 * produces.
 */
#include "text/terminal_text.hpp"

#include "text/utf8.hpp"

namespace zumplek {

namespace {

bool acts_on_terminal(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string terminal_safe(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b >= 0x20 && b < 0x7F) {  // the common case, one byte at a time
            out += static_cast<char>(b);
            ++at;
            continue;
        }
        const Utf8Step step = utf8_step(bytes, at);
        // An invalid byte has length 1 and gets its own '?'; a control character of several bytes
        // gets one for all of them.
        if (!step.valid || acts_on_terminal(step.character)) {
            out += '?';
        } else {
            out.append(bytes.substr(at, step.length));
        }
        at += step.length;
    }
    return out;
}

std::size_t shown_width(std::string_view utf8) {
    std::size_t width = 0;
    for (const char c : utf8) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

std::string cut_to_width(std::string_view utf8, std::size_t width) {
    if (shown_width(utf8) <= width) return std::string(utf8);
    if (width == 0) return {};
    std::size_t at = 0;
    // One place is kept for the ellipsis: width 4 cuts "abcdef" to "abc…".
    for (std::size_t kept = 0; kept < width - 1; ++kept) {
        // Passes a lead byte and then its continuation bytes, so no character is split.
        do {
            ++at;
        } while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80);
    }
    return std::string(utf8.substr(0, at)) + "…";
}

std::string fitted(std::string_view utf8, std::size_t width) {
    std::string text = cut_to_width(utf8, width);
    // The cut text is at most `width` wide, so this unsigned subtraction cannot wrap round.
    text.append(width - shown_width(text), ' ');
    return text;
}

}  // namespace zumplek
