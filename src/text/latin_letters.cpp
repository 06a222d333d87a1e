/*
 * Finds one decomposition step by binary search; a letter with several marks needs repeated calls.
 */
#include "text/latin_letters.hpp"

#include <algorithm>

namespace zumplek {

std::optional<char32_t> latin_base_letter(char32_t letter) {
    const std::span<const BaseLetter> table = base_letters();
    const auto found = std::lower_bound(
        table.begin(), table.end(), letter,
        [](const BaseLetter& entry, char32_t wanted) { return entry.letter < wanted; });
    // For a letter not in the table, lower_bound gives the next higher entry or the end.
    if (found == table.end() || found->letter != letter) return std::nullopt;
    return found->base;
}

}  // namespace zumplek
