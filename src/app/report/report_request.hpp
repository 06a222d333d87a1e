// What the teacher asked a report for: the results files, the page, and which passes.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/report/report_tally.hpp"

namespace zumplek {

struct ReportRequest {
    // Files and folders (each folder's *.csv files, in order of their names); "-" is standard
    // input, a pipe or a file.
    std::vector<std::filesystem::path> results_files;
    std::optional<std::filesystem::path> html_file;  // --html OUT.html
    std::optional<std::filesystem::path> xlsx_file;  // --xlsx OUT.xlsx
    bool private_page = false;  // the page readable by its owner alone (0600), whatever was there
    ReportFilter filter;
};

}  // namespace zumplek
