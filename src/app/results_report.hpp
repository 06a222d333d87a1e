// `zumplek --report FILE`: the teacher's summary of a results file, on standard output. One
// line per pass, the marks as a bar chart, and the ten symbols answered wrong most often.
//
// A row that is not a pass (a row cut off by a power loss, a row edited by hand) is skipped
// with a warning "FILE:LINE: ..." on standard error, and the report goes on with the rest.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zumplek {

// One row of a CSV text and the line it begins on (1-based). `complete` is false for a row
// that the text ends inside a quoted cell of.
struct CsvRow {
    int line = 0;
    std::vector<std::string> cells;
    bool complete = true;
};

// Splits RFC 4180 text into rows: cells in double quotes may hold commas, line ends and
// doubled quotes; rows end with CRLF or LF. Blank lines give no row. Never fails.
std::vector<CsvRow> parse_csv(std::string_view text);

// The cell as it was before the writer's formula guard: one leading guard quote removed when
// the cell needs a guard at all.
std::string unguarded(std::string_view cell);

// One pass as the report reads it.
struct ReportedPass {
    std::string date_time;
    std::string name;
    int error_count = 0;
    std::string time_shown;
    int mark = 0;
    std::vector<std::string> wrong_symbols;
};

// What a results file holds: its passes, and a warning for every row that is not one.
struct ResultsReading {
    std::vector<ReportedPass> passes;
    std::vector<std::string> warnings;  // "FILE:LINE: what is wrong"
    bool has_header = false;
};

// Reads the content of a results file; `file_name` is used in warnings only.
ResultsReading read_results(std::string_view content, const std::string& file_name);

// The report of the passes, every line ending with a line end.
std::string report_text(const std::vector<ReportedPass>& passes);

// Prints the report of `file` on `out` and the warnings on `errors`. Returns 0, or 1 when the
// file cannot be read or holds neither the header nor a single pass.
int run_report(const std::filesystem::path& file, std::ostream& out, std::ostream& errors);

}  // namespace zumplek
