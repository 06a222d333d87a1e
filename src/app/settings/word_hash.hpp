// Argon2id hashes of the operator words (libsodium's "$argon2id$v=19$m=KIB,t=PASSES,p=1$..."
// string), so the settings need not hold them in the clear. What is hashed is the word's
// code-page-437 bytes as line input delivers it (é is 0x82), never its UTF-8: every edition of
// the drill that checks the same string must hash the same bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.hpp"

namespace zumplek {

// The cost of a new hash: 3 passes over 12 MiB, a check in about 15 ms on a school PC of
// today, while every guess costs an attacker the same.
inline constexpr unsigned long long WORD_HASH_PASSES = 3;
inline constexpr std::size_t WORD_HASH_MEMORY_BYTES = std::size_t{12} * 1024 * 1024;

// The dearest hash the settings may hold, so that no line at the final prompt takes long to
// check (two checks at these limits take about 0.3 s here).
inline constexpr unsigned long long MAX_WORD_HASH_PASSES = 4;
inline constexpr unsigned long long MAX_WORD_HASH_MEMORY_KIB = 64 * 1024;

// The hash of `word` with a fresh random salt. Throws std::runtime_error when libsodium
// cannot make one (it could not get the memory).
std::string hash_word(const Text& word);

// Whether `line` is the word behind `hash`, a string that word_hash_problem accepted.
bool word_matches_hash(const Text& line, const std::string& hash);

// The same for a secret that is not typed at the drill's prompt (the dashboard's key, typed
// into a browser): its bytes are hashed as they stand, in UTF-8.
std::string hash_secret(std::string_view bytes);
bool secret_matches_hash(std::string_view bytes, const std::string& hash);

// Why `hash` cannot be used as a word's hash, or nothing when it can. The reason holds
// nothing of the hash.
std::optional<std::string> word_hash_problem(std::string_view hash);

}  // namespace zumplek
