// The results record for the teacher: one RFC 4180 row (UTF-8, CRLF) per pass, appended to the
// file RESULTS_FILE names. Only a regular file that is absent, empty or a results file is touched
// (a settings file or a device named by mistake is safe), under an exclusive flock, so that two
// programs on one file write one header and never mix their rows.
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

// The columns of every row, as the header row of a new file names them.
inline constexpr std::string_view RESULTS_HEADER =
    "date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n";
// The header of files made before the class column; rows are still appended to them.
inline constexpr std::string_view RESULTS_HEADER_WITHOUT_CLASS =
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

// The row of one pass, ending with CRLF: `date_time` (local, "2026-12-23T09:41:05"), the name
// in UTF-8, then the pass's facts and the class label in the order of RESULTS_HEADER; the wrong
// symbols share one cell, blank-separated.
std::string csv_row(std::string_view date_time, std::string_view utf8_name, const PassRecord& pass,
                    std::string_view class_label = {});

// The name a pass's row keeps, in UTF-8.
std::string recorded_name(const PassRecord& pass);

// The local date and time of `moment` in ISO 8601, to the second: "2026-12-23T09:41:05".
std::string local_date_time(std::time_t moment);

// Why rows could not be appended to `file`, as a cause to put after its name, or nothing when
// they can: the file is absent in a folder the program may create files in, or it is a regular
// file the program may append to that is empty or begins with a header. Writes nothing.
std::optional<std::string> results_file_problem(const std::filesystem::path& file);

// Appends `row` under an exclusive flock, to a file created with mode 0600 when it does not
// exist (an existing file's mode is left alone): the header first when the file is empty, a
// line end first when its last row was cut off, and all of it in one write followed by fsync,
// so earlier rows are never harmed. Refuses what results_file_problem() refuses. Returns what
// went wrong, or nothing when the row is on disk.
std::optional<std::string> append_results_row(const std::filesystem::path& file,
                                              std::string_view row);

// The recorder behind RESULTS_FILE. A row that cannot be written is reported on `errors` as
// "zumplek: cannot save the results in FILE: CAUSE"; record() then returns false.
class ResultsFile final : public PassRecorder {
public:
    using Clock = std::function<std::time_t()>;
    ResultsFile(
        std::filesystem::path file, std::ostream& errors,
        Clock now = [] { return std::time(nullptr); }, std::string class_label = {});
    bool record(const PassRecord& pass) override;

private:
    std::filesystem::path file_;
    std::ostream& errors_;
    std::string class_label_;
    Clock now_;
};

}  // namespace zumplek
