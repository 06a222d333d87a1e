#include "app/settings/settings_file.hpp"

#include <string>
#include <string_view>
#include <system_error>

#include "app/settings/settings_places.hpp"
#include "platform/files/input_file.hpp"
#include "platform/files/utf8_path.hpp"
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
        InputFile file(utf8_text(path));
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
                                    {{"file", utf8_text(path)}, {"cause", error.what()}}));
    }
}

Settings settings_from(const SettingsContent& content, const fs::path& path) {
    // RESULTS_FILE stays as written: results_path.hpp says where it leads.
    Settings settings = parse_settings(content.bytes, utf8_text(path));
    settings.file = path;
    settings.file_identity = content.identity;
    return settings;
}

std::vector<SettingsPlace> search_places(const SettingsSearch& search) {
    if (search.config_file) return {{*search.config_file, std::nullopt}};
    std::vector<SettingsPlace> places = user_and_system_places(search);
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
                {{"path", utf8_text(way)}, {"target", utf8_text(fs::read_symlink(way, error))}});
        }
    }
    if (place.base) {
        const fs::file_status base = fs::status(*place.base, error);
        if (fs::exists(base) && !fs::is_directory(base)) {
            return tr_fill("{path} is not a folder", {{"path", utf8_text(*place.base)}});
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
                                    {{"file", utf8_text(path)}, {"cause", missing}}));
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
                                        {{"file", utf8_text(place.file)}, {"cause", *broken}}));
        }
    }
    if (search.config_file) {
        throw SettingsError(tr_fill("{file}: no such settings file (given with --config)",
                                    {{"file", utf8_text(*search.config_file)}}));
    }
    std::string message = tr("no settings file was found; looked for:");
    for (const SettingsPlace& place : places) message += "\n  " + utf8_text(place.file);
    message += '\n';
    message +=
        tr("Copy zumplek.conf, which comes with the program, to one of these places, or "
           "name a file with --config FILE.");
    throw SettingsError(message);
}

}  // namespace zumplek
