// Paths and the UTF-8 text that settings, arguments and messages hold. On Linux a path's bytes
// are the text's; on Windows a path is UTF-16 and a plain std::string would be taken in the
// ANSI code page, so every path made from text or shown as text goes through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zumplek {

inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace zumplek
