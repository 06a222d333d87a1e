// The browser edition's side of word_hash.hpp: the page holds no Argon2id, so a hashed word in
// its settings block is a mistake shown with its line, and the words are written in the clear
// there. (The native program checks hashes with libsodium.)
#include <stdexcept>

#include "app/word_hash.hpp"

namespace zumplek {

std::string hash_word(const Text&) {
    throw std::runtime_error("the browser edition makes no hashes");
}

bool word_matches_hash(const Text&, const std::string&) {
    return false;  // never reached: word_hash_problem refuses every hash
}

std::optional<std::string> word_hash_problem(std::string_view) {
    return std::string(
        "is a hash, which the browser edition cannot check; write the word itself "
        "(RESTART_WORD or QUIT_WORD) in the page's settings");
}

}  // namespace zumplek
