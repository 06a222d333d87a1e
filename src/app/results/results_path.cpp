/*
 * Turns the RESULTS_FILE setting into a path, or into text saying why there is none.
 * results_path() only places the path; checked_results_file() then tests the placed file and words
 * either kind of failure as one message. The variants hold a path on success and a string on
 * failure, so each result is tested for the string before the path is taken out.
 */
#include "app/results/results_path.hpp"

#include "app/results/results_file.hpp"
#include "app/results/user_folders.hpp"
#include "platform/files/utf8_path.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace fs = std::filesystem;

std::variant<fs::path, std::string> results_path(const fs::path& written,
                                                 const Environment& environment) {
    const std::string text = utf8_text(written);
    if (text.starts_with("~/")) {
        const auto home = home_folder(environment);
        if (const auto* why = std::get_if<std::string>(&home)) {
            // TRANSLATORS: {why} is what is wrong with HOME, as in "HOME is not set".
            return tr_fill("it begins with ~/ but {why}", {{"why", *why}});
        }
        // substr(2) drops the slash as well: with HOME=/home/u, "~/a.csv" gives /home/u/a.csv,
        // while joining "/a.csv" would replace the home folder altogether.
        return std::get<fs::path>(home) / utf8_path(text.substr(2));
    }
    if (written.is_absolute()) return written;
    // Only a relative path gets this far, so the data folder is not created for a setting that
    // leads elsewhere.
    auto folder = own_folder(environment, OwnFolder::data);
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
    // There is no placed path to show yet, so the message quotes the setting as written; the check
    // below quotes the full path.
    if (const auto* why = std::get_if<std::string>(&path)) return message(utf8_text(written), *why);
    const fs::path& file = std::get<fs::path>(path);
    if (const auto why = results_file_problem(file)) return message(utf8_text(file), *why);
    return file;
}

std::variant<fs::path, std::string> report_cache_folder(const Environment& environment) {
    return own_folder(environment, OwnFolder::cache);
}

}  // namespace zumplek
