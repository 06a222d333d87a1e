#include "platform/web/web_word_check.hpp"

#include <emscripten.h>

namespace zumplek {

namespace {

// The bytes are copied before the check suspends the program, as its memory may move.
EM_ASYNC_JS(bool, page_check_word, (const char* bytes, int length, const char* hash, int size), {
    const line = HEAPU8.slice(bytes, bytes + length);
    return await zumplekPage.wordMatchesHash(line, UTF8ToString(hash, size));
});

}  // namespace

bool page_word_matches_hash(std::string_view bytes, std::string_view hash) {
    return page_check_word(bytes.data(), static_cast<int>(bytes.size()), hash.data(),
                           static_cast<int>(hash.size()));
}

}  // namespace zumplek
