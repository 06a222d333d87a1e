/*
 * Finds the home folder and the program's own data and cache folders on a POSIX system.
 * own_folder() asks for the XDG variable first and turns to home_folder() only when
 * absolute_folder() gives nothing, so a bad HOME does no harm while that variable serves.
 * Variables are read only through the Environment passed in.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "app/results/user_folders.hpp"
#include "platform/files/absolute_folder.hpp"
#include "platform/files/utf8_path.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace fs = std::filesystem;

std::variant<fs::path, std::string> home_folder(const Environment& environment) {
    const char* home = environment("HOME");
    if (home == nullptr || *home == '\0') return std::string(tr("HOME is not set"));
    // A relative HOME would lead to a different place with each working folder.
    if (!utf8_path(home).is_absolute()) {
        return tr_fill("HOME is not an absolute path (it is {home})",
                       {{"home", terminal_safe(home)}});
    }
    return utf8_path(home);
}

// $VARIABLE/zumplek, or $HOME/FALLBACK/zumplek, made with mode 0700 where it is missing.
std::variant<fs::path, std::string> own_folder(const Environment& environment, OwnFolder kind) {
    const char* variable = kind == OwnFolder::data ? "XDG_DATA_HOME" : "XDG_CACHE_HOME";
    const char* fallback = kind == OwnFolder::data ? ".local/share" : ".cache";
    std::optional<fs::path> base = absolute_folder(environment(variable));
    if (!base) {
        const auto home = home_folder(environment);
        if (const auto* why = std::get_if<std::string>(&home)) return *why;
        base = std::get<fs::path>(home) / fallback;
    }
    const fs::path folder = *base / "zumplek";
    // Each missing level is made for the user alone, as the desktop's rules ask.
    fs::path made;
    // mkdir() makes one level, so parents go first: /, /home, /home/u, /home/u/.cache, then
    // zumplek. EEXIST lets levels already there pass, and their mode stays as it was.
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return made.string() + ": " + std::strerror(errno);
        }
    }
    return folder;
}

}  // namespace zumplek
