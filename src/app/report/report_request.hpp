// What the teacher asked a report for: the results file, the page, and which passes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/report/report_tally.hpp"

namespace zumplek {

struct ReportRequest {
    std::filesystem::path results_file;              // "-": standard input, a pipe or a file
    std::optional<std::filesystem::path> html_file;  // --html OUT.html
    // The name messages give the results, when `results_file` is a copy of them (the rows of
    // a class server's store, say).
    std::optional<std::string> shown_name;
    ReportFilter filter;
};

}  // namespace zumplek
