/*
 * Checks a typed line against an operator word; a set hash decides over the plain word.
 */
#include "app/settings/settings_words.hpp"

#include "app/settings/word_hash.hpp"
#include "text/compare.hpp"

namespace zumplek {

bool WordCheck::matches(const Text& line) const {
    if (is_hashed()) return word_matches_hash(line, hash);
    return compare_text(line, word) == 0;
}

}  // namespace zumplek
