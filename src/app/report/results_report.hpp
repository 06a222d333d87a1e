// `zumplek --report FILE...` (and --html OUT.html, --xlsx OUT.xlsx): the teacher's summary of
// results files, from one machine or many. Each file is read as a stream; what is kept is the
// passes, 20 bytes each. A first row that is not a results header refuses the file; a header again
// later (files put one after another) is passed over; a row that is not a pass (cut off, edited by
// hand) is skipped with a "FILE:LINE: ..." warning on standard error.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/report/report_book.hpp"
#include "app/report/report_request.hpp"

namespace zumplek {

// Prints the report on `out` (and writes the page when asked) and the warnings on `errors`.
// Returns 0, or 1 when the file cannot be read or is not a results file, or the report or the
// page cannot be written.
int run_report(const ReportRequest& request, std::ostream& out, std::ostream& errors);

// The report of `file` with no filter and no page.
int run_report(const std::filesystem::path& file, std::ostream& out, std::ostream& errors);

}  // namespace zumplek
