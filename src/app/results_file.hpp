// The results record for the teacher: one CSV row per pupil's pass, appended to the file that
// RESULTS_FILE names. RFC 4180 rows (CRLF line ends, cells quoted when they must be), UTF-8,
// a header row first in a new or empty file.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "quiz/pass_record.hpp"

namespace zumplek {

// The columns of every row, as the header row names them.
inline constexpr std::string_view RESULTS_HEADER =
    "date_time,name,errors,time,mark,answered,time_up,wrong_symbols\r\n";
inline constexpr std::string_view TIME_UP_YES = "yes";
inline constexpr std::string_view TIME_UP_NO = "no";
// Set before a cell that a spreadsheet would otherwise run as a formula.
inline constexpr char FORMULA_GUARD = '\'';

// Whether a spreadsheet could take the cell as a formula: it begins (after any guard quotes
// already there) with =, +, -, @, a tab or a carriage return.
bool needs_formula_guard(std::string_view utf8_cell);

// One cell as it stands in a row: guarded by FORMULA_GUARD when it needs it, then in double
// quotes (inner quotes doubled) when it was guarded or holds a comma, a quote or a line end.
std::string csv_cell(std::string_view utf8_cell);

// The row of one pass, ending with CRLF: `date_time` (local, "2026-12-23T09:41:05"), then the
// pass's facts in the order of RESULTS_HEADER; the wrong symbols share one cell, blank-separated.
std::string csv_row(std::string_view date_time, const PassRecord& pass);

// The local date and time of `moment` in ISO 8601, to the second: "2026-12-23T09:41:05".
std::string local_date_time(std::time_t moment);

// Appends `row` to the file, created with mode 0600 when it does not exist (an existing file's
// mode is left alone): the header first when the file is empty, a line end first when its last
// row was cut off, and all of it in one write followed by fsync, so earlier rows are never
// harmed. Returns what went wrong, or nothing when the row is safely on disk.
std::optional<std::string> append_results_row(const std::filesystem::path& file,
                                              std::string_view row);

// The recorder behind RESULTS_FILE. A row that cannot be written is reported on `errors` as
// "zumplek: cannot save the results in FILE: CAUSE"; record() then returns false.
class ResultsFile final : public PassRecorder {
public:
    using Clock = std::function<std::time_t()>;
    ResultsFile(
        std::filesystem::path file, std::ostream& errors,
        Clock now = [] { return std::time(nullptr); });
    bool record(const PassRecord& pass) override;

private:
    std::filesystem::path file_;
    std::ostream& errors_;
    Clock now_;
};

}  // namespace zumplek
