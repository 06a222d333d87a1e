// The teacher's language: gettext's catalogue for the user's locale, found beside the program.
#pragma once

#include <filesystem>
#include <optional>

namespace zumplek {

// The folder of the message catalogues for a program in `program_dir`: <dir>/locale in the
// build tree (where the build compiles them), else <dir>/../share/locale as installed.
std::filesystem::path locale_dir_for(const std::filesystem::path& program_dir);

// Takes the user's locale from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and binds
// the program's texts to the catalogues beside `program_dir` (gettext's default folder when
// unknown), always handed out as UTF-8, as are the system's own error texts. Numbers and the
// characters' category keep the "C" locale whatever the language: the pupil's screens, the
// scripts, the files and the window behave one way.
void set_up_teacher_language(const std::optional<std::filesystem::path>& program_dir);

}  // namespace zumplek
