// The user's own folders that the results and the report go into, by the system's rules.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "app/results/results_path.hpp"

namespace zumplek {

enum class OwnFolder {
    data,   // the results and the store: $XDG_DATA_HOME/zumplek, %LOCALAPPDATA%\zumplek
    cache,  // the report's page: $XDG_CACHE_HOME/zumplek, %LOCALAPPDATA%\zumplek\cache
};

// The user's home folder (HOME; on Windows USERPROFILE), or what is wrong with it.
std::variant<std::filesystem::path, std::string> home_folder(const Environment& environment);

// The program's own folder of that kind, made for the user where it is missing; or why it
// cannot be.
std::variant<std::filesystem::path, std::string> own_folder(const Environment& environment,
                                                            OwnFolder kind);

}  // namespace zumplek
