// A results file as the report reads it back: the header that marks it as the program's, and
// the checks that make a row a pass. A row is a pass only when it is whole and every cell is
// one the program writes; the report skips anything else with a warning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/csv_reader.hpp"

namespace zumplek {

inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Whether the row is the header of a results file: the columns of today's files, or of files
// made before the class column.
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

// The question-table index (0-based) of a symbol, or -1.
int symbol_index(std::string_view symbol);

}  // namespace zumplek
