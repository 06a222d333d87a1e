#include "app/settings/word_hash_form.hpp"

#include <array>
#include <charconv>
#include <cstddef>

#include "app/settings/word_hash.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::string_view PREFIX = "$argon2id$v=19$";
// Argon2's least salt, digest and memory (KiB per lane), below which libsodium reads no hash.
constexpr std::size_t MIN_SALT_BYTES = 8;
constexpr std::size_t MIN_DIGEST_BYTES = 16;
constexpr unsigned long long MIN_MEMORY_KIB = 8;

// Reads "NAME=DIGITS" from the front of `s` up to `end`; nothing when it is not that.
std::optional<unsigned long long> parameter(std::string_view& s, std::string_view name, char end) {
    if (!s.starts_with(name) || s.size() <= name.size() || s[name.size()] != '=') {
        return std::nullopt;
    }
    s.remove_prefix(name.size() + 1);
    const std::size_t stop = s.find(end);
    if (stop == std::string_view::npos || stop == 0) return std::nullopt;
    unsigned long long value = 0;
    const auto [rest, error] = std::from_chars(s.data(), s.data() + stop, value);
    if (error != std::errc{} || rest != s.data() + stop) return std::nullopt;
    s.remove_prefix(stop + 1);
    return value;
}

// The value of one base64 letter, or -1.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool is_base64(std::string_view s) {
    if (s.empty() || s.size() % 4 == 1) return false;
    for (const char c : s) {
        if (base64_value(c) < 0) return false;
    }
    return true;
}

// Unpadded base64 ends in bits that make no whole byte; libsodium reads it only when they are
// all 0 (so that each byte string has one spelling).
bool has_clean_end(std::string_view base64) {
    const int spare_bits = static_cast<int>(base64.size() % 4) * 6 % 8;
    return (base64_value(base64.back()) & ((1 << spare_bits) - 1)) == 0;
}

// Whether a number among the parameters is written with a leading 0, which libsodium refuses.
bool has_padded_number(std::string_view parameters) {
    for (std::size_t at = parameters.find("=0"); at != std::string_view::npos;
         at = parameters.find("=0", at + 1)) {
        if (at + 2 < parameters.size() && parameters[at + 2] >= '0' && parameters[at + 2] <= '9') {
            return true;
        }
    }
    return false;
}

std::size_t decoded_length(std::string_view base64) {
    return base64.size() * 3 / 4;
}

// The least cost of a hash that the settings take: OWASP's minimum for Argon2id, whose rows
// are of one strength (less memory needs more passes). The shipped cost is one of them.
struct LeastCost {
    unsigned long long memory_kib;
    unsigned long long passes;
};
constexpr std::array<LeastCost, 4> LEAST_COSTS = {{{47104, 1}, {19456, 2}, {12288, 3}, {9216, 4}}};

constexpr bool meets_least_cost(unsigned long long memory_kib, unsigned long long passes) {
    for (const LeastCost& least : LEAST_COSTS) {
        if (memory_kib >= least.memory_kib && passes >= least.passes) return true;
    }
    return false;
}
static_assert(meets_least_cost(WORD_HASH_MEMORY_BYTES / 1024, WORD_HASH_PASSES),
              "the hashes the program makes must be ones it takes");

std::string least_costs_text() {
    std::string text;
    for (const LeastCost& least : LEAST_COSTS) {
        if (!text.empty()) text += "; ";
        text += "m=" + std::to_string(least.memory_kib) + ",t=" + std::to_string(least.passes);
    }
    return text;
}

}  // namespace

std::string word_hash_shape_reason() {
    // TRANSLATORS: the reasons below follow the name of the setting, as in "QUIT_WORD_HASH is
    // not an Argon2id hash ...".
    return tr(
        "is not an Argon2id hash of the form $argon2id$v=19$m=...,t=...,p=1$SALT$HASH (make "
        "one with zumplek --hash-word)");
}

std::optional<std::string> word_hash_form_problem(std::string_view hash) {
    if (!hash.starts_with(PREFIX)) return word_hash_shape_reason();
    std::string_view rest = hash.substr(PREFIX.size());
    const auto memory = parameter(rest, "m", ',');
    const auto passes = memory ? parameter(rest, "t", ',') : std::nullopt;
    const auto lanes = passes ? parameter(rest, "p", '$') : std::nullopt;
    if (!lanes) return word_hash_shape_reason();
    const std::size_t dollar = rest.find('$');
    if (dollar == std::string_view::npos) return word_hash_shape_reason();
    const std::string_view salt = rest.substr(0, dollar);
    const std::string_view digest = rest.substr(dollar + 1);
    if (!is_base64(salt) || !is_base64(digest)) return word_hash_shape_reason();
    if (decoded_length(salt) < MIN_SALT_BYTES || decoded_length(digest) < MIN_DIGEST_BYTES) {
        return tr("is too short to be a word's hash (make one with zumplek --hash-word)");
    }
    if (*lanes != 1) return tr("uses more than one lane (p=1), which this program cannot check");
    if (*passes < 1 || *passes > MAX_WORD_HASH_PASSES || *memory > MAX_WORD_HASH_MEMORY_KIB) {
        return tr_fill(
            "is dearer to check than the final prompt allows (at most t={passes} and "
            "m={memory}); make one with zumplek --hash-word",
            {{"passes", std::to_string(MAX_WORD_HASH_PASSES)},
             {"memory", std::to_string(MAX_WORD_HASH_MEMORY_KIB)}});
    }
    const std::string_view parameters =
        hash.substr(PREFIX.size(), hash.size() - PREFIX.size() - rest.size());
    if (*memory < MIN_MEMORY_KIB || hash.size() > MAX_WORD_HASH_LENGTH ||
        has_padded_number(parameters) || !has_clean_end(salt) || !has_clean_end(digest)) {
        return word_hash_shape_reason();
    }
    if (!meets_least_cost(*memory, *passes)) {
        return tr_fill(
            "is quicker to guess than this program allows: it must cost at least one of "
            "{least} (make one with zumplek --hash-word)",
            {{"least", least_costs_text()}});
    }
    return std::nullopt;
}

}  // namespace zumplek
