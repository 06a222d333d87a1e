// The report page's style and its sorting script (report_page.css, report_page.js, put in at
// build time), each with the hash source ('sha256-...') that the page's policy names it by. The
// browser's page carries the same two files among its own style and scripts.
#pragma once

#include <string_view>

namespace zumplek {

extern const std::string_view REPORT_STYLE;
extern const std::string_view REPORT_STYLE_HASH;
extern const std::string_view REPORT_SCRIPT;
extern const std::string_view REPORT_SCRIPT_HASH;

}  // namespace zumplek
