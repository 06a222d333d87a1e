#include <windows.h>

#include <optional>

#include "app/results/user_folders.hpp"
#include "platform/files/absolute_folder.hpp"
#include "platform/files/utf8_path.hpp"
#include "platform/files/windows_text.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace fs = std::filesystem;

std::variant<fs::path, std::string> home_folder(const Environment& environment) {
    for (const char* name : {"USERPROFILE", "HOME"}) {
        if (const auto home = absolute_folder(environment(name))) return *home;
    }
    return std::string(tr("USERPROFILE is not set"));
}

// %LOCALAPPDATA%\zumplek (its cache folder inside), made where it is missing; the folders of
// an account's own profile are that account's alone.
std::variant<fs::path, std::string> own_folder(const Environment& environment, OwnFolder kind) {
    std::optional<fs::path> base = absolute_folder(environment("LOCALAPPDATA"));
    if (!base) {
        const auto home = home_folder(environment);
        if (const auto* why = std::get_if<std::string>(&home)) return *why;
        base = std::get<fs::path>(home) / "AppData" / "Local";
    }
    fs::path folder = *base / "zumplek";
    if (kind == OwnFolder::cache) folder /= "cache";
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (!made.has_relative_path()) continue;  // the drive and its root are there
        if (!CreateDirectoryW(made.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return utf8_text(made) + ": " + windows_cause(GetLastError());
        }
    }
    return folder;
}

}  // namespace zumplek
