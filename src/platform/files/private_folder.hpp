// A new folder of the program's own under the system's temporary folder, readable by its user
// alone, for files made while a piece of work is done.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace zumplek {

// The folder, named `prefix` and a random part; or the cause why none could be made.
std::variant<std::filesystem::path, std::string> make_private_folder(const std::string& prefix);

}  // namespace zumplek
