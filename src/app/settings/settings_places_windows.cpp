/*
 * Gives the search its one place under APPDATA and finds the folder of the running binary; without
 * a usable APPDATA the list stays empty and search_places goes on beside the program.
 */
#include <windows.h>

#include <string>

#include "app/settings/settings_places.hpp"
#include "platform/files/absolute_folder.hpp"

namespace zumplek {

namespace fs = std::filesystem;

std::vector<SettingsPlace> user_and_system_places(const SettingsSearch& search) {
    std::vector<SettingsPlace> places;
    if (const auto roaming = absolute_folder(search.environment("APPDATA"))) {
        places.push_back({*roaming / "zumplek" / SETTINGS_FILE_NAME, *roaming});
    }
    return places;
}

std::optional<fs::path> running_program_dir() {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (length == 0) return std::nullopt;
        // A cut path returns the full buffer size, so only a smaller length is complete; 260
        // characters grow to 520, then 1040.
        if (length < exe.size()) {
            exe.resize(length);
            return fs::path(exe).parent_path();
        }
        exe.resize(exe.size() * 2);  // cut short: a longer path than MAX_PATH
    }
}

}  // namespace zumplek
