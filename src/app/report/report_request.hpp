// What the teacher asked a report for: the results files, the page, and which passes.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/report/report_tally.hpp"

namespace zumplek {

struct ReportRequest {
    // Files and folders (each folder's *.csv files, in order of their names); "-" is standard
    // input, a pipe or a file.
    std::vector<std::filesystem::path> results_files;
    std::optional<std::filesystem::path> html_file;  // --html OUT.html
    std::optional<std::filesystem::path> xlsx_file;  // --xlsx OUT.xlsx
    // --void: the date and time (a whole or a leading part of "2026-12-23T09:41:05") of the one
    // pass in the one results file to void, by a mark appended to it before the report is made.
    std::optional<std::string> void_pass;
    bool private_page = false;  // the page readable by its owner alone (0600), whatever was there
    // The names messages give files that are copies of the results (the rows of a class
    // server's store, say).
    std::map<std::filesystem::path, std::string> shown_names;
    ReportFilter filter;
};

}  // namespace zumplek
