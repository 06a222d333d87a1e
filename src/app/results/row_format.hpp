// The results row, the one home of its format: the columns, how a cell is written and guarded
// against spreadsheet formulas, and how a row read back is checked and unguarded. One RFC 4180
// row (UTF-8, CRLF) per pass. A row read back is a pass only when it is whole and every cell is
// one the program writes. Free of system calls: the file, the reports and the page all use it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/results/csv_reader.hpp"
#include "quiz/element_questions.hpp"
#include "quiz/pass_record.hpp"

namespace zumplek {

// The questions of a pass: the most a row's error and answered counts hold, for the rooms that
// reach the drill only through the row.
inline constexpr int QUESTIONS_IN_A_PASS = QUESTION_COUNT;

// The columns of every row, as the header row of a new file names them.
inline constexpr std::string_view RESULTS_HEADER =
    "date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n";
// The header of files made before the class column; rows are still appended to them.
inline constexpr std::string_view RESULTS_HEADER_WITHOUT_CLASS =
    "date_time,name,errors,time,mark,answered,time_up,wrong_symbols\r\n";
inline constexpr std::string_view TIME_UP_YES = "yes";
inline constexpr std::string_view TIME_UP_NO = "no";
// In the time_up cell of a void mark: the row voids the pass of its date, time and name.
inline constexpr std::string_view VOID_MARK = "void";
// Set before a cell that a spreadsheet would otherwise run as a formula.
inline constexpr char FORMULA_GUARD = '\'';

// Whether a spreadsheet could take the cell as a formula: it begins (after any guard quotes
// already there) with =, +, -, @, a tab or a carriage return.
bool needs_formula_guard(std::string_view utf8_cell);

// One cell as it stands in a row: guarded by FORMULA_GUARD when it needs it, then in double
// quotes (inner quotes doubled) when it was guarded or holds a comma, a quote or a carriage
// return. A line feed is written as a blank, so that every row is one line.
std::string csv_cell(std::string_view utf8_cell);

// The row of one pass, ending with CRLF: `date_time` (local, "2026-12-23T09:41:05"), the name
// in UTF-8, then the pass's facts and the class label in the order of RESULTS_HEADER; the wrong
// symbols share one cell, blank-separated.
std::string csv_row(std::string_view date_time, std::string_view utf8_name, const PassRecord& pass,
                    std::string_view class_label = {});

// The row that voids the pass of `date_time` and `utf8_name` (as its own row holds them): those
// two cells, VOID_MARK in the time_up cell and the class label, the other cells empty. Nothing
// already written is ever rewritten; a reader of files made before void marks skips the mark
// as a row that is not a pass.
std::string void_mark_row(std::string_view date_time, std::string_view utf8_name,
                          std::string_view class_label = {});

// The local date and time of `moment` in ISO 8601, to the second: "2026-12-23T09:41:05".
std::string local_date_time(std::time_t moment);

// The name a pass's row keeps, in UTF-8.
std::string recorded_name(const PassRecord& pass);

inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Whether the row is the header of a results file: the columns of today's files, or of files
// made before the class column; the header alone, its line end cut off, is one too.
bool is_results_header(const CsvRow& row);

// The cell as it was before the writer's formula guard: one leading guard quote removed when
// the cell needs a guard at all.
std::string unguarded(std::string_view cell);

// One pass as the report reads it. The texts point into the row it was read from.
struct ReportedPass {
    std::string_view date_time;   // "2026-12-23T09:41:05"
    std::string_view name;        // UTF-8 as the file holds it; not yet safe for a terminal
    int error_count = 0;          // 0 to 30
    std::string_view time_shown;  // "00:05:12"
    int mark = 0;                 // 1 to 5
    std::uint32_t wrong = 0;      // bit i: question i + 1 of the table was answered wrong
    std::string_view class_name;  // empty in files made before the class column
};

// The cell without the writer's formula guard, as unguarded() gives it, pointing into `cell`.
std::string_view unguarded_view(std::string_view cell);

// The pass of a row (pointing into the row), or why the row is not one. A row may have the
// columns of either header; `header_columns` is the count a wrong row is told it should have.
std::variant<ReportedPass, std::string> pass_of(const CsvRow& row, std::size_t header_columns = 9);

// The pass a void mark voids, pointing into the row it was read from.
struct VoidMark {
    std::string_view date_time;  // "2026-12-23T09:41:05"
    std::string_view name;       // unguarded, as ReportedPass::name
};

// The void mark a row is (whole, with either header's columns, a well-formed date and time and
// VOID_MARK in the time_up cell), or nothing.
std::optional<VoidMark> void_mark_of(const CsvRow& row);

// The question-table index (0-based) of a symbol, or -1.
int symbol_index(std::string_view symbol);

}  // namespace zumplek
