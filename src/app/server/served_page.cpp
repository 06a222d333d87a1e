#include "app/server/served_page.hpp"

#include "app/settings/word_hash.hpp"

namespace zumplek {
namespace {

std::string hash_of(const WordCheck& check) {
    return check.is_hashed() ? check.hash : hash_word(check.word);
}

// A settings value may hold no line end; CLASS never does, but a page is no place to trust it.
std::string one_line(std::string_view value) {
    std::string out;
    for (const char c : value) out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

}  // namespace

std::vector<std::filesystem::path> page_places(
    const std::optional<std::filesystem::path>& program_dir, const char* page_variable) {
    std::vector<std::filesystem::path> places;
    if (page_variable != nullptr && *page_variable != '\0') {
        places.emplace_back(page_variable);
        return places;
    }
    if (program_dir) {
        places.push_back(*program_dir / "zumplek.html");
        places.push_back(*program_dir / ".." / "share" / "zumplek" / "zumplek.html");
        places.push_back(*program_dir / "page" / "zumplek.html");
        places.push_back(*program_dir / ".." / "build-web" / "zumplek.html");
    }
    return places;
}

std::string page_settings(const Settings& settings) {
    std::string lines;
    lines += "RESTART_WORD_HASH = " + hash_of(settings.words.restart) + "\n";
    lines += "QUIT_WORD_HASH = " + hash_of(settings.words.quit) + "\n";
    if (settings.words.void_word) {
        lines += "VOID_WORD_HASH = " + hash_of(*settings.words.void_word) + "\n";
    }
    lines += std::string("LOCK = ") + (settings.lock ? "true" : "false") + "\n";
    lines += "VOLUME = " + std::to_string(settings.volume) + "\n";
    if (!settings.class_label.empty()) lines += "CLASS = " + one_line(settings.class_label) + "\n";
    return lines;
}

std::optional<std::string> served_page(std::string_view page, std::string_view settings_lines,
                                       std::string_view join_code) {
    constexpr std::string_view opening = "id=\"settings\"";
    const std::size_t id = page.find(opening);
    if (id == std::string_view::npos) return std::nullopt;
    const std::size_t content = page.find('>', id);
    if (content == std::string_view::npos) return std::nullopt;
    const std::size_t closing = page.find("</script>", content);
    if (closing == std::string_view::npos) return std::nullopt;
    std::string out(page.substr(0, content + 1));
    out += '\n';
    // "</" cannot stand in a script element's text; the settings never hold it, but a CLASS
    // could, so it is broken up.
    std::string lines(settings_lines);
    for (std::size_t at = 0; (at = lines.find("</", at)) != std::string::npos; at += 3) {
        lines.replace(at, 2, "< /");
    }
    out += lines;
    out += "</script>\n<script type=\"application/json\" id=\"class-server\">{\"join\":\"";
    out += join_code;  // capital letters and digits only
    out += "\",\"result\":\"/api/result\",\"progress\":\"/api/progress\"}";
    out += page.substr(closing);
    // The page's own policy lets it reach nothing; served, it sends its results to the server
    // it came from, and to nowhere else.
    constexpr std::string_view no_connection = "connect-src 'none'";
    const std::size_t policy = out.find("Content-Security-Policy");
    const std::size_t head_end = out.find("</head>");
    if (policy != std::string::npos) {
        const std::size_t at = out.find(no_connection, policy);
        if (at != std::string::npos && (head_end == std::string::npos || at < head_end)) {
            out.replace(at, no_connection.size(), "connect-src 'self'");
        }
    }
    return out;
}

}  // namespace zumplek
