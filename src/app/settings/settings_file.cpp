#include "app/settings/settings_file.hpp"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/files/absolute_folder.hpp"
#include "platform/files/input_file.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

namespace fs = std::filesystem;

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

// One place of the search: the file, and the folder that a variable (or HOME) names for it,
// which must be a folder when it is there at all.
struct SettingsPlace {
    fs::path file;
    std::optional<fs::path> base;
};

std::vector<SettingsPlace> search_places(const SettingsSearch& search) {
    if (search.config_file) return {{*search.config_file, std::nullopt}};
    const fs::path own = fs::path("zumplek") / SETTINGS_FILE_NAME;
    std::vector<SettingsPlace> places;
    if (const auto home = absolute_folder(search.environment("XDG_CONFIG_HOME"))) {
        places.push_back({*home / own, *home});
    } else if (const auto user = absolute_folder(search.environment("HOME"))) {
        places.push_back({*user / ".config" / own, *user / ".config"});
    }
    const char* dirs = search.environment("XDG_CONFIG_DIRS");
    std::string_view list = dirs != nullptr && *dirs != '\0' ? dirs : "/etc/xdg";
    bool any_dir = false;
    while (true) {
        const std::size_t colon = list.find(':');
        if (const auto dir = absolute_folder(std::string(list.substr(0, colon)).c_str())) {
            places.push_back({*dir / own, *dir});
            any_dir = true;
        }
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    if (!any_dir) places.push_back({fs::path("/etc/xdg") / own, fs::path("/etc/xdg")});
    if (search.program_dir) {
        places.push_back({*search.program_dir / SETTINGS_FILE_NAME, std::nullopt});
        places.push_back({(*search.program_dir / ".." / "share" / "zumplek" / SETTINGS_FILE_NAME)
                              .lexically_normal(),
                          std::nullopt});
    }
    return places;
}

// A place that has no settings file, looked at on the way to it: a symbolic link to nothing
// (a share or a stick not mounted) or a base folder that is something else is not an empty
// place, and the next place's words must not take over. Nothing when the way is only absent.
std::optional<std::string> broken_way(const SettingsPlace& place) {
    std::error_code error;
    fs::path way;
    for (const fs::path& part : place.file.parent_path()) {
        way /= part;
        const fs::file_status link = fs::symlink_status(way, error);
        if (!fs::exists(link)) break;  // absent from here on
        if (fs::is_symlink(link) && !fs::exists(fs::status(way, error))) {
            return tr_fill(
                "{path} is a symbolic link to {target}, which does not exist",
                {{"path", way.string()}, {"target", fs::read_symlink(way, error).string()}});
        }
    }
    if (place.base) {
        const fs::file_status base = fs::status(*place.base, error);
        if (fs::exists(base) && !fs::is_directory(base)) {
            return tr_fill("{path} is not a folder", {{"path", place.base->string()}});
        }
    }
    return std::nullopt;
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
    std::vector<fs::path> places;
    for (const SettingsPlace& place : search_places(search)) places.push_back(place.file);
    return places;
}

Settings find_settings(const SettingsSearch& search) {
    const std::vector<SettingsPlace> places = search_places(search);
    std::string missing;
    for (const SettingsPlace& place : places) {
        // Only a file that is not there moves the search on: one that is there but cannot be
        // read (its folder shut, a loop of links, a link to nothing on the way) stops the start,
        // so that the next place's words never take over unnoticed.
        const std::optional<SettingsContent> content = read_settings_content(place.file, missing);
        if (content) return settings_from(*content, place.file);
        if (const auto broken = broken_way(place)) {
            throw SettingsError(tr_fill("{file}: cannot be read: {cause}",
                                        {{"file", place.file.string()}, {"cause", *broken}}));
        }
    }
    if (search.config_file) {
        throw SettingsError(tr_fill("{file}: no such settings file (given with --config)",
                                    {{"file", search.config_file->string()}}));
    }
    std::string message = tr("no settings file was found; looked for:");
    for (const SettingsPlace& place : places) message += "\n  " + place.file.string();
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
