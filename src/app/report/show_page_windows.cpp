#include <windows.h>
// After the system's header:
#include <shellapi.h>

#include "app/report/show_page.hpp"
#include "platform/files/utf8_path.hpp"
#include "platform/files/windows_text.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

std::optional<std::string> show_page(const char*, const std::string& page) {
    // The page by its name, as a document: no command line is made of it.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", utf8_path(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return std::nullopt;
    return tr_fill("the page {file} could not be opened: {cause}",
                   {{"file", terminal_safe(page)},
                    {"cause", windows_cause(static_cast<unsigned long>(GetLastError()))}});
}

}  // namespace zumplek
