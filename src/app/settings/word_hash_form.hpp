// The form of an operator word's hash, checked from the string alone: every edition of the
// drill (the native program with libsodium, the page with its own Argon2id) refuses the same
// settings lines, with the same reasons.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zumplek {

// The longest hash string libsodium reads (its crypto_pwhash_STRBYTES, less the final 0).
inline constexpr std::size_t MAX_WORD_HASH_LENGTH = 127;

// Why `hash` is not a hash that libsodium's crypto_pwhash_str_verify reads within the costs
// of word_hash.hpp, or is cheaper than the least cost taken (OWASP's minimum for Argon2id:
// m=47104,t=1; m=19456,t=2; m=12288,t=3; m=9216,t=4), or nothing when it is one. The reason
// holds nothing of the hash.
std::optional<std::string> word_hash_form_problem(std::string_view hash);

// The reason given for a string that is not of a hash's form at all.
std::string word_hash_shape_reason();

}  // namespace zumplek
