// The page's check of a typed line against an operator word's Argon2id hash (the verifier
// bundled into the page): the drill waits for the answer as it waits for a key.
#pragma once

#include <string_view>

namespace zumplek {

// Whether `bytes` (the line as the final prompt delivers it) is the word behind `hash`, a
// string in libsodium's standard form. False when the page cannot read the string.
bool page_word_matches_hash(std::string_view bytes, std::string_view hash);

}  // namespace zumplek
