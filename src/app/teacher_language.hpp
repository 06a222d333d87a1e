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
// unknown), always handed out as UTF-8. Numbers keep the "C" form whatever the language: the
// pupil's screens, the scripts and the files read and write them one way.
void set_up_teacher_language(const std::optional<std::filesystem::path>& program_dir);

}  // namespace zumplek
