/*
 * Builds the ordered places that search_places puts before those beside the program, and finds the
 * program's own folder; no settings file is opened here.
 */
#include <string>
#include <string_view>
#include <system_error>

#include "app/settings/settings_places.hpp"
#include "platform/files/absolute_folder.hpp"

namespace zumplek {

namespace fs = std::filesystem;

std::vector<SettingsPlace> user_and_system_places(const SettingsSearch& search) {
    const fs::path own = fs::path("zumplek") / SETTINGS_FILE_NAME;
    std::vector<SettingsPlace> places;
    if (const auto home = absolute_folder(search.environment("XDG_CONFIG_HOME"))) {
        places.push_back({*home / own, *home});
    } else if (const auto user = absolute_folder(search.environment("HOME"))) {
        // The base is ~/.config, not the home folder, so broken_way reports a .config that is
        // there but not a folder.
        places.push_back({*user / ".config" / own, *user / ".config"});
    }
    const char* dirs = search.environment("XDG_CONFIG_DIRS");
    std::string_view list = dirs != nullptr && *dirs != '\0' ? dirs : "/etc/xdg";
    bool any_dir = false;
    while (true) {
        const std::size_t colon = list.find(':');
        // Without a colon, substr takes the whole rest, so the last folder is handled before the
        // loop ends.
        if (const auto dir = absolute_folder(std::string(list.substr(0, colon)).c_str())) {
            places.push_back({*dir / own, *dir});
            any_dir = true;
        }
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    // A list with only relative folders, such as "etc:conf", falls back as an unset one does.
    if (!any_dir) places.push_back({fs::path("/etc/xdg") / own, fs::path("/etc/xdg")});
    return places;
}

std::optional<fs::path> running_program_dir() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

}  // namespace zumplek
