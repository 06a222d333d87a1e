#include <libintl.h>

#include <clocale>
#include <system_error>

#include "app/program/teacher_language.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace fs = std::filesystem;

namespace {

constexpr const char* SYSTEM_TEXT_DOMAIN = "libc";

}  // namespace

void set_up_teacher_language(const std::optional<fs::path>& program_dir) {
    std::setlocale(LC_ALL, "");
    // The characters' category stays "C" as the drill has always run: in some sessions
    // (C.UTF-8) it would change how the window's title is encoded for the desktop.
    std::setlocale(LC_CTYPE, "C");
    std::setlocale(LC_NUMERIC, "C");
    if (program_dir) ::bindtextdomain(TEXT_DOMAIN, locale_dir_for(*program_dir).c_str());
    ::bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    ::bind_textdomain_codeset(SYSTEM_TEXT_DOMAIN, "UTF-8");  // the causes strerror() names
}

}  // namespace zumplek
