/*
 * Orders two texts by their first differing byte; when one begins with the whole of the other, the
 * shorter comes first.
 */
#include "text/compare.hpp"

#include <algorithm>

namespace zumplek {

std::strong_ordering compare_text(const Text& first, const Text& second) {
    const std::size_t common = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (first[i] != second[i]) return first[i] <=> second[i];  // unsigned bytes
    }
    return first.size() <=> second.size();
}

}  // namespace zumplek
