// `zumplek --open-report`, the desktop entry's "Eredmények": the page of the configured results
// file, written into the user's cache folder and handed to xdg-open (on Windows to the program
// the system opens pages with). The viewer is started with its arguments as a list, never
// through a shell, so no path can become a command.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "app/results/results_path.hpp"
#include "platform/files/environment.hpp"

namespace zumplek {

inline constexpr const char* REPORT_PAGE_NAME = "eredmenyek.html";

// Writes the page and opens it; returns 0, or 1 with a message on `errors` when there is no
// results file in the settings, the page cannot be written, or the viewer fails. `viewer` is
// the program that opens the page (found on PATH).
int open_report(const std::optional<std::filesystem::path>& results_file, std::ostream& errors,
                const char* viewer = "xdg-open",
                const Environment& environment = environment_variable);

}  // namespace zumplek
