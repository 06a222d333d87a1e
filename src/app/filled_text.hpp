// A translated message with its values put in: every "{}" of the pattern takes the next value,
// so a translation may order its words as its language needs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zumplek {

inline std::string filled(std::string_view pattern,
                          std::initializer_list<std::string_view> values) {
    std::string text;
    auto value = values.begin();
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t mark = pattern.find("{}", at);
        if (mark == std::string_view::npos || value == values.end()) {
            text.append(pattern.substr(at));
            break;
        }
        text.append(pattern.substr(at, mark - at)).append(*value++);
        at = mark + 2;
    }
    return text;
}

}  // namespace zumplek
