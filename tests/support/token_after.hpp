// A value the program printed after a fixed text: the run of characters after the first
// `prefix` in `text` that `keep` accepts, or nothing when the prefix is not there or nothing
// follows it.
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace zumplek::testing {

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}
inline bool is_code_character(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z');
}

inline std::optional<std::string> token_after(std::string_view text, std::string_view prefix,
                                              bool (*keep)(char)) {
    const std::size_t at = text.find(prefix);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = at + prefix.size();
    while (end < text.size() && keep(text[end])) ++end;
    if (end == at + prefix.size()) return std::nullopt;
    return std::string(text.substr(at + prefix.size(), end - at - prefix.size()));
}

}  // namespace zumplek::testing
