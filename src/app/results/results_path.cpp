#include "app/results/results_path.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "app/results/results_file.hpp"
#include "platform/files/absolute_folder.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

namespace fs = std::filesystem;

// The home folder, or what is wrong with HOME.
std::variant<fs::path, std::string> home_folder(const Environment& environment) {
    const char* home = environment("HOME");
    if (home == nullptr || *home == '\0') return std::string(tr("HOME is not set"));
    if (!fs::path(home).is_absolute()) {
        return tr_fill("HOME is not an absolute path (it is {home})",
                       {{"home", terminal_safe(home)}});
    }
    return fs::path(home);
}

// $VARIABLE/zumplek, or $HOME/FALLBACK/zumplek, made with mode 0700 where it is missing.
std::variant<fs::path, std::string> own_folder(const Environment& environment, const char* variable,
                                               const char* fallback) {
    std::optional<fs::path> base = absolute_folder(environment(variable));
    if (!base) {
        const auto home = home_folder(environment);
        if (const auto* why = std::get_if<std::string>(&home)) return *why;
        base = std::get<fs::path>(home) / fallback;
    }
    const fs::path folder = *base / "zumplek";
    // Each missing level is made for the user alone, as the desktop's rules ask.
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return made.string() + ": " + std::strerror(errno);
        }
    }
    return folder;
}

}  // namespace

std::variant<fs::path, std::string> results_path(const fs::path& written,
                                                 const Environment& environment) {
    const std::string text = written.string();
    if (text.starts_with("~/")) {
        const auto home = home_folder(environment);
        if (const auto* why = std::get_if<std::string>(&home)) {
            // TRANSLATORS: {why} is what is wrong with HOME, as in "HOME is not set".
            return tr_fill("it begins with ~/ but {why}", {{"why", *why}});
        }
        return std::get<fs::path>(home) / text.substr(2);
    }
    if (written.is_absolute()) return written;
    auto folder = own_folder(environment, "XDG_DATA_HOME", ".local/share");
    if (const auto* why = std::get_if<std::string>(&folder)) return *why;
    return std::get<fs::path>(folder) / written;
}

std::variant<fs::path, std::string> checked_results_file(const fs::path& written,
                                                         const Environment& environment) {
    const auto message = [&](const std::string& shown, const std::string& why) {
        return tr_fill("RESULTS_FILE {file}: {cause}",
                       {{"file", terminal_safe(shown)}, {"cause", why}});
    };
    auto path = results_path(written, environment);
    if (const auto* why = std::get_if<std::string>(&path)) return message(written.string(), *why);
    const fs::path& file = std::get<fs::path>(path);
    if (const auto why = results_file_problem(file)) return message(file.string(), *why);
    return file;
}

std::variant<fs::path, std::string> report_cache_folder(const Environment& environment) {
    return own_folder(environment, "XDG_CACHE_HOME", ".cache");
}

}  // namespace zumplek
