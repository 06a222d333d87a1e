#include <libintl.h>

#include <clocale>

#include "app/program/teacher_language.hpp"
#include "text/translation.hpp"

namespace zumplek {

// The language is the user's Windows language (the C library's locale "" and gettext both ask
// the system); the catalogues are found by their wide path, which may hold any letter.
void set_up_teacher_language(const std::optional<std::filesystem::path>& program_dir) {
    // Not std::setlocale: on Windows libintl.h makes setlocale its own, which reads the user's
    // language from Windows' settings.
    ::setlocale(LC_ALL, "");
    ::setlocale(LC_CTYPE, "C");
    ::setlocale(LC_NUMERIC, "C");
    if (program_dir) ::wbindtextdomain(TEXT_DOMAIN, locale_dir_for(*program_dir).c_str());
    ::bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
}

}  // namespace zumplek
