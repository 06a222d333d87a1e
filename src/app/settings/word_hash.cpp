/*
 * Makes and checks Argon2id hash strings with libsodium. The two functions on Text pass the word's
 * bytes to the two on plain bytes, which do the work, so both kinds of secret share one path. A
 * hash from the settings goes first through word_hash_problem, which judges its form from the
 * string alone and then has libsodium parse it. Each path into libsodium runs start_sodium first,
 * which throws if the library cannot start.
 */
#include "app/settings/word_hash.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "app/settings/word_hash_form.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

// libsodium must be set up once before use; a second call does nothing.
void start_sodium() {
    if (sodium_init() < 0) throw std::runtime_error(tr("the hash library could not start"));
}

// libsodium reads a hash string from a buffer of crypto_pwhash_STRBYTES.
using HashBuffer = std::array<char, crypto_pwhash_STRBYTES>;
// Ties the form check's own limit to libsodium's: 127 characters and the final 0 fill the 128
// bytes, so a hash of accepted length fits the buffer.
static_assert(MAX_WORD_HASH_LENGTH + 1 == crypto_pwhash_STRBYTES);
std::optional<HashBuffer> hash_buffer(std::string_view hash) {
    if (hash.size() >= crypto_pwhash_STRBYTES) return std::nullopt;
    // Zero-filled because a string_view carries no final 0 and libsodium reads up to one.
    HashBuffer buffer{};
    hash.copy(buffer.data(), hash.size());
    return buffer;
}

}  // namespace

std::string hash_word(const Text& word) {
    return hash_secret(word.bytes());
}

bool word_matches_hash(const Text& line, const std::string& hash) {
    return secret_matches_hash(line.bytes(), hash);
}

std::string hash_secret(std::string_view bytes) {
    start_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.data(), bytes.size(), WORD_HASH_PASSES,
                              WORD_HASH_MEMORY_BYTES, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error(tr("not enough memory to hash the word"));
    }
    return out;
}

bool secret_matches_hash(std::string_view bytes, const std::string& hash) {
    start_sodium();
    const std::optional<HashBuffer> buffer = hash_buffer(hash);
    return buffer && crypto_pwhash_str_verify(buffer->data(), bytes.data(), bytes.size()) == 0;
}

std::optional<std::string> word_hash_problem(std::string_view hash) {
    if (auto problem = word_hash_form_problem(hash)) return problem;
    // libsodium's own reading of the string, which the form above already holds to.
    start_sodium();
    const std::optional<HashBuffer> buffer = hash_buffer(hash);
    // Only a negative result means an unreadable string; 1 means readable at another cost, such as
    // t=4, and is accepted.
    if (!buffer || crypto_pwhash_argon2id_str_needs_rehash(buffer->data(), WORD_HASH_PASSES,
                                                           WORD_HASH_MEMORY_BYTES) < 0) {
        return word_hash_shape_reason();
    }
    return std::nullopt;
}

}  // namespace zumplek
