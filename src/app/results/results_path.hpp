// Where RESULTS_FILE leads: a leading "~/" is the user's home, an absolute path is itself, and
// any other path is taken from the program's data folder, $XDG_DATA_HOME/zumplek/
// (~/.local/share/zumplek/ when the variable is unset, empty or relative), which is made for
// the user (mode 0700) when it is missing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "platform/files/environment.hpp"

namespace zumplek {

using Environment = std::function<const char*(const char*)>;

// The results file's path, or why it has none (a cause to put after the setting's value).
std::variant<std::filesystem::path, std::string> results_path(const std::filesystem::path& written,
                                                              const Environment& environment);

// RESULTS_FILE as results_path() places it, checked as the program's start checks it (its
// folder exists and rows can be appended); else the message "RESULTS_FILE PATH: cause".
std::variant<std::filesystem::path, std::string> checked_results_file(
    const std::filesystem::path& written, const Environment& environment = environment_variable);

// The folder the results page of --open-report goes into: $XDG_CACHE_HOME/zumplek/
// (~/.cache/zumplek/), made for the user when it is missing; or why there is none.
std::variant<std::filesystem::path, std::string> report_cache_folder(
    const Environment& environment);

}  // namespace zumplek
