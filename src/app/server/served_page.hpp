// The page a class server sends: the browser edition's one HTML file with the teacher's
// settings in its settings block (every operator word as its hash, never in the clear) and the
// lesson's join code beside them, so that the page knows where to send its results.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"

namespace zumplek {

// Where the page is looked for: $ZUMPLEK_PAGE alone when it is set, else in this order beside
// the program (<dir>/zumplek.html, <dir>/../share/zumplek/zumplek.html where it is installed,
// and in a build tree the native build's own <dir>/page/zumplek.html, then
// <dir>/../build-web/zumplek.html).
std::vector<std::filesystem::path> page_places(
    const std::optional<std::filesystem::path>& program_dir, const char* page_variable);

// The settings block's lines for the page: the words (VOID_WORD too, when it is set) as
// hashes (a plain word hashed here), LOCK, VOLUME and CLASS.
std::string page_settings(const Settings& settings);

// `page` with `settings_lines` in its settings block and the join code after it, and its
// Content-Security-Policy letting it connect to the server that sent it ('self'); or nothing
// when the page has no settings block.
std::optional<std::string> served_page(std::string_view page, std::string_view settings_lines,
                                       std::string_view join_code);

}  // namespace zumplek
