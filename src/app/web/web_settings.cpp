#include "app/web/web_settings.hpp"

#include "platform/web/page_contract.hpp"

namespace zumplek {

Settings web_settings() {
    // The name the settings block goes by in messages about it.
    return parse_settings(page_settings(), "zumplek.html");
}

std::string rows_owner(const WordCheck& quit) {
    return quit.is_hashed() ? "hash\n" + quit.hash : "word\n" + std::string(quit.word.bytes());
}

}  // namespace zumplek
