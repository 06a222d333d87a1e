// Hands the written page to the program that shows it.
#pragma once

#include <optional>
#include <string>

namespace zumplek {

// Linux: runs `viewer` (found on PATH) with the page and waits for it. Windows: opens the page
// with the program the system opens pages with (`viewer` is not used). What went wrong, or
// nothing.
std::optional<std::string> show_page(const char* viewer, const std::string& page);

}  // namespace zumplek
