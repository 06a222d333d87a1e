/*
 * Makes Argon2id hash strings with libsodium, checks typed words against them, and explains why a
 * string from the settings cannot serve as one. word_hash_problem cuts the string from front to
 * back with parameter, then judges salt, digest and costs, and leaves libsodium's own parse for
 * last. hash_word and word_matches_hash both work on the bytes of a Text, so a word must reach
 * them in the same encoding to match.
 */
#include "app/word_hash.hpp"

#include <sodium.h>

#include <array>
#include <charconv>
#include <stdexcept>

#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::string_view PREFIX = "$argon2id$v=19$";

// libsodium must be set up once before use; a second call does nothing.
void start_sodium() {
    if (sodium_init() < 0) throw std::runtime_error(tr("the hash library could not start"));
}

// Reads "NAME=DIGITS" from the front of `s` up to `end`; nothing when it is not that.
std::optional<unsigned long long> parameter(std::string_view& s, std::string_view name, char end) {
    // The size test comes before the index, so a string that ends right after the name is refused
    // without reading past its end.
    if (!s.starts_with(name) || s.size() <= name.size() || s[name.size()] != '=') {
        return std::nullopt;
    }
    s.remove_prefix(name.size() + 1);
    const std::size_t stop = s.find(end);
    // A stop of 0 means no digits, as in "m=,".
    if (stop == std::string_view::npos || stop == 0) return std::nullopt;
    unsigned long long value = 0;
    const auto [rest, error] = std::from_chars(s.data(), s.data() + stop, value);
    // from_chars stops at the first character that is no digit, so "12x," leaves rest short of the
    // comma and is refused; a number too large for the type sets error.
    if (error != std::errc{} || rest != s.data() + stop) return std::nullopt;
    s.remove_prefix(stop + 1);
    return value;
}

bool is_base64(std::string_view s) {
    // Four letters hold three bytes. One letter left over has only 6 bits, less than a byte, so no
    // unpadded base64 has that length.
    if (s.empty() || s.size() % 4 == 1) return false;
    for (const char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return false;
    }
    return true;
}

std::size_t decoded_length(std::string_view base64) {
    // Each letter carries 6 bits and the division drops the spare ones: 22 letters give 16 bytes,
    // 43 give 32.
    return base64.size() * 3 / 4;
}

// libsodium reads a hash string from a buffer of crypto_pwhash_STRBYTES.
using HashBuffer = std::array<char, crypto_pwhash_STRBYTES>;
std::optional<HashBuffer> hash_buffer(std::string_view hash) {
    if (hash.size() >= crypto_pwhash_STRBYTES) return std::nullopt;
    // The zero fill supplies the final 0 that copy does not write; the size check above leaves
    // room for it.
    HashBuffer buffer{};
    hash.copy(buffer.data(), hash.size());
    return buffer;
}

}  // namespace

std::string hash_word(const Text& word) {
    start_sodium();
    char out[crypto_pwhash_STRBYTES];
    const std::string_view bytes = word.bytes();
    if (crypto_pwhash_str_alg(out, bytes.data(), bytes.size(), WORD_HASH_PASSES,
                              WORD_HASH_MEMORY_BYTES, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error(tr("not enough memory to hash the word"));
    }
    // The std::string is built up to the final 0, so the unused rest of the array is left out.
    return out;
}

bool word_matches_hash(const Text& line, const std::string& hash) {
    start_sodium();
    const std::string_view bytes = line.bytes();
    const std::optional<HashBuffer> buffer = hash_buffer(hash);
    // A hash too long for the buffer counts as no match.
    return buffer && crypto_pwhash_str_verify(buffer->data(), bytes.data(), bytes.size()) == 0;
}

std::optional<std::string> word_hash_problem(std::string_view hash) {
    // TRANSLATORS: the reasons below follow the name of the setting, as in "QUIT_WORD_HASH is
    // not an Argon2id hash ...".
    const std::string shape =
        tr("is not an Argon2id hash of the form $argon2id$v=19$m=...,t=...,p=1$SALT$HASH (make "
           "one with zumplek --hash-word)");
    if (!hash.starts_with(PREFIX)) return shape;
    std::string_view rest = hash.substr(PREFIX.size());
    // Each call cuts its part off rest, so the order m, t, p is fixed: "m=12288,t=3,p=1$..." gives
    // 12288 and leaves "t=3,p=1$...". The first failure empties the later values, so testing lanes
    // covers all three.
    const auto memory = parameter(rest, "m", ',');
    const auto passes = memory ? parameter(rest, "t", ',') : std::nullopt;
    const auto lanes = passes ? parameter(rest, "p", '$') : std::nullopt;
    if (!lanes) return shape;
    const std::size_t dollar = rest.find('$');
    if (dollar == std::string_view::npos) return shape;
    const std::string_view salt = rest.substr(0, dollar);
    // Takes everything after the salt; a further '$' in it fails the base64 check.
    const std::string_view digest = rest.substr(dollar + 1);
    if (!is_base64(salt) || !is_base64(digest)) return shape;
    if (decoded_length(salt) < crypto_pwhash_SALTBYTES / 2 || decoded_length(digest) < 16) {
        return tr("is too short to be a word's hash (make one with zumplek --hash-word)");
    }
    if (*lanes != 1) return tr("uses more than one lane (p=1), which this program cannot check");
    // Bounds the costs before any word is checked, since the hash itself sets the time and memory
    // of a check. The memory number is in KiB, so the limit is 65536.
    if (*passes < 1 || *passes > MAX_WORD_HASH_PASSES || *memory > MAX_WORD_HASH_MEMORY_KIB) {
        return tr_fill(
            "is dearer to check than the final prompt allows (at most t={passes} and "
            "m={memory}); make one with zumplek --hash-word",
            {{"passes", std::to_string(MAX_WORD_HASH_PASSES)},
             {"memory", std::to_string(MAX_WORD_HASH_MEMORY_KIB)}});
    }
    start_sodium();
    const std::optional<HashBuffer> buffer = hash_buffer(hash);
    // A result of 1 only tells that the costs differ from those of new hashes, so such a hash
    // still passes.
    if (!buffer || crypto_pwhash_argon2id_str_needs_rehash(buffer->data(), WORD_HASH_PASSES,
                                                           WORD_HASH_MEMORY_BYTES) < 0) {
        return shape;
    }
    return std::nullopt;
}

}  // namespace zumplek
