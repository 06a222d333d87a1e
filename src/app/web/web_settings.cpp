#include "app/web/web_settings.hpp"

#include "platform/web/page_contract.hpp"

namespace zumplek {

Settings web_settings() {
    // The name the settings block goes by in messages about it.
    return parse_settings(page_settings(), "zumplek.html");
}

}  // namespace zumplek
