// What the teacher asked a report for: the results file, the page, and which passes.
#pragma once

#include <filesystem>
#include <optional>

#include "app/report/report_tally.hpp"

namespace zumplek {

struct ReportRequest {
    std::filesystem::path results_file;              // "-": standard input, a pipe or a file
    std::optional<std::filesystem::path> html_file;  // --html OUT.html
    bool private_page = false;  // the page readable by its owner alone (0600), whatever was there
    ReportFilter filter;
};

}  // namespace zumplek
