#include "app/settings/settings_file.hpp"

#include <system_error>

#include "platform/files/input_file.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

namespace fs = std::filesystem;

// An absolute folder named by the variable, or nothing when it is unset, empty or relative.
std::optional<fs::path> absolute_dir(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path dir(value);
    if (!dir.is_absolute()) return std::nullopt;
    return dir;
}

// The bytes of the settings file at `path` and which file it is.
struct SettingsContent {
    std::string bytes;
    FileIdentity identity;
};

// Reads the file; nothing when there is no such file (`missing` then holds the cause). Any
// other failure is a SettingsError naming the file and the cause.
std::optional<SettingsContent> read_settings_content(const fs::path& path, std::string& missing) {
    try {
        InputFile file(path.string());
        SettingsContent content;
        content.bytes = file.read_all(SETTINGS_SIZE_LIMIT);
        content.identity = file.identity();
        return content;
    } catch (const InputFileError& error) {
        if (error.kind() == InputFileError::Kind::missing) {
            missing = error.what();
            return std::nullopt;
        }
        throw SettingsError(tr_fill("{file}: cannot be read: {cause}",
                                    {{"file", path.string()}, {"cause", error.what()}}));
    }
}

Settings settings_from(const SettingsContent& content, const fs::path& path) {
    // RESULTS_FILE stays as written: results_path.hpp says where it leads.
    Settings settings = parse_settings(content.bytes, path.string());
    settings.file = path;
    settings.file_identity = content.identity;
    return settings;
}

}  // namespace

Settings load_settings_file(const fs::path& path) {
    std::string missing;
    const std::optional<SettingsContent> content = read_settings_content(path, missing);
    if (!content) {
        throw SettingsError(tr_fill("{file}: cannot be read: {cause}",
                                    {{"file", path.string()}, {"cause", missing}}));
    }
    return settings_from(*content, path);
}

std::vector<fs::path> settings_places(const SettingsSearch& search) {
    if (search.config_file) return {*search.config_file};
    const fs::path own = fs::path("zumplek") / SETTINGS_FILE_NAME;
    std::vector<fs::path> places;
    if (const auto home = absolute_dir(search.environment("XDG_CONFIG_HOME"))) {
        places.push_back(*home / own);
    } else if (const auto user = absolute_dir(search.environment("HOME"))) {
        places.push_back(*user / ".config" / own);
    }
    const char* dirs = search.environment("XDG_CONFIG_DIRS");
    std::string_view list = dirs != nullptr && *dirs != '\0' ? dirs : "/etc/xdg";
    bool any_dir = false;
    while (true) {
        const std::size_t colon = list.find(':');
        if (const auto dir = absolute_dir(std::string(list.substr(0, colon)).c_str())) {
            places.push_back(*dir / own);
            any_dir = true;
        }
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    if (!any_dir) places.push_back(fs::path("/etc/xdg") / own);
    if (search.program_dir) {
        places.push_back(*search.program_dir / SETTINGS_FILE_NAME);
        places.push_back((*search.program_dir / ".." / "share" / "zumplek" / SETTINGS_FILE_NAME)
                             .lexically_normal());
    }
    return places;
}

Settings find_settings(const SettingsSearch& search) {
    const std::vector<fs::path> places = settings_places(search);
    std::string missing;
    for (const fs::path& place : places) {
        // Only a file that is not there moves the search on: one that is there but cannot be
        // read (its folder shut, a loop of links) stops the start, so that the next place's
        // words never take over unnoticed.
        const std::optional<SettingsContent> content = read_settings_content(place, missing);
        if (content) return settings_from(*content, place);
    }
    if (search.config_file) {
        throw SettingsError(tr_fill("{file}: no such settings file (given with --config)",
                                    {{"file", search.config_file->string()}}));
    }
    std::string message = tr("no settings file was found; looked for:");
    for (const fs::path& place : places) message += "\n  " + place.string();
    message += '\n';
    message +=
        tr("Copy zumplek.conf, which comes with the program, to one of these places, or "
           "name a file with --config FILE.");
    throw SettingsError(message);
}

std::optional<fs::path> running_program_dir() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

}  // namespace zumplek
