/*
 * Fills a pattern in one pass from left to right and does not scan its own output again, so braces
 * inside a field's value stay as they are.
 */
#include "text/filled_text.hpp"

namespace zumplek {

std::string fill(std::string_view pattern, std::initializer_list<Field> fields) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        const char c = pattern[at];
        // Tested before places, so "{{file}}" gives "{file}" and no field is looked up.
        if ((c == '{' || c == '}') && at + 1 < pattern.size() && pattern[at + 1] == c) {
            out += c;
            at += 2;
            continue;
        }
        if (c == '{') {
            const std::size_t close = pattern.find('}', at + 1);
            if (close != std::string_view::npos) {
                const std::string_view name = pattern.substr(at + 1, close - at - 1);
                const Field* found = nullptr;
                for (const Field& field : fields) {
                    // The search goes on after a match, so of two fields with one name the last
                    // counts.
                    if (field.name == name) found = &field;
                }
                if (found != nullptr) {
                    out += found->value;
                    at = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++at;
    }
    return out;
}

}  // namespace zumplek
