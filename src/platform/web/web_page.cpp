/*
 * Passes the core's requests to the page's `zumplekPage` object: the settings text, messages, the
 * wish for full screen and the results rows. Outgoing text goes as a pointer with a byte count,
 * and the script decodes or copies it during the call. The settings come back as a heap block that
 * is copied into a string and freed here.
 */
#include "platform/web/web_page.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace zumplek {

namespace {

// The settings block as a UTF-8 string that the caller frees.
EM_JS(char*, page_settings_utf8, (), {
    const text = zumplekPage.settings();
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    if (copy) stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(void, page_error_utf8, (const char* text, int length),
      { zumplekPage.showError(UTF8ToString(text, length)); });
EM_JS(void, page_ended, (), { zumplekPage.showEnded(); });
EM_JS(void, page_full_screen_wanted, (), { zumplekPage.fullScreenAtFirstKey(); });
// `slice` copies the bytes undecoded, so an owner that is not valid UTF-8 or holds zeros arrives
// unchanged.
EM_JS(void, page_rows_owner, (const char* bytes, int length),
      { zumplekPage.results.own(HEAPU8.slice(bytes, bytes + length)); });
EM_JS(bool, page_store_utf8, (const char* text, int length),
      { return zumplekPage.results.append(UTF8ToString(text, length)); });

}  // namespace

std::string page_settings() {
    const std::unique_ptr<char, decltype(&std::free)> text(page_settings_utf8(), &std::free);
    return text ? std::string(text.get()) : std::string();
}

void page_show_error(std::string_view message) {
    page_error_utf8(message.data(), static_cast<int>(message.size()));
}

void page_full_screen_at_first_key() {
    page_full_screen_wanted();
}

void page_show_ended() {
    page_ended();
}

void page_keep_rows_of(std::string_view owner) {
    page_rows_owner(owner.data(), static_cast<int>(owner.size()));
}

bool page_store_row(std::string_view row) {
    return page_store_utf8(row.data(), static_cast<int>(row.size()));
}

}  // namespace zumplek
