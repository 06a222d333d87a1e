// The page's edition of app/settings/word_hash.cpp (the build takes one or the other): the form
// of a hash as natively (so the page refuses the same settings lines), and the check of a typed
// line by the page's own Argon2id. The page makes no hashes (hash_word): the teacher makes them
// with zumplek --hash-word.
#include "app/settings/word_hash.hpp"
#include "app/settings/word_hash_form.hpp"
#include "platform/web/page_contract.hpp"

namespace zumplek {

bool word_matches_hash(const Text& line, const std::string& hash) {
    return page_word_matches_hash(line.bytes(), hash);
}

std::optional<std::string> word_hash_problem(std::string_view hash) {
    return word_hash_form_problem(hash);
}

}  // namespace zumplek
