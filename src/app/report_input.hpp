// Opening a results file to read, in one place: never blocking on a FIFO, and reading only a
// regular file, or standard input ("-") when it is a pipe or a regular file.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace zumplek {

// A descriptor open for reading (the caller closes it unless it is standard input), or why the
// file cannot be read.
struct ReportInput {
    int fd = -1;
    bool is_standard_input = false;
};
std::variant<ReportInput, std::string> open_report_input(const std::filesystem::path& file);

}  // namespace zumplek
