// `zumplek --report FILE` (and --html OUT.html): the teacher's summary of a results file. It is
// streamed, so memory stays constant whatever its size. A first row that is not a results
// header refuses the file; a later row that is not a pass (cut off, edited by hand) is skipped
// with a "FILE:LINE: ..." warning on standard error.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/results_rows.hpp"
#include "quiz/element_questions.hpp"

namespace zumplek {

// Which passes the report counts: those of one class, and from and until a day (inclusive,
// "2026-12-23"). What is not given lets every pass through.
struct ReportFilter {
    std::optional<std::string> class_name;
    std::optional<std::string> since;
    std::optional<std::string> until;
    bool accepts(const ReportedPass& pass) const;
    friend bool operator==(const ReportFilter&, const ReportFilter&) = default;
};

// Whether `text` is a day as --since and --until take it: "2026-12-23", a real date.
bool is_report_day(std::string_view text);

// The counts the report's end shows.
struct ReportTally {
    std::uint64_t passes = 0;
    std::array<std::uint64_t, 5> marks{};  // [0] counts mark 1, [4] mark 5
    std::array<std::uint64_t, QUESTION_COUNT> wrong{};
    void add(const ReportedPass& pass);
    // The average mark, or nothing without passes.
    std::optional<double> average() const;
    // Table indexes of the symbols answered wrong at all, most often first, ties in table
    // order, at most `most`.
    std::vector<int> most_wrong(std::size_t most) const;
};

inline constexpr std::size_t TOP_SYMBOLS = 10;
// A name longer than this is cut, with an ellipsis, in the terminal's table.
inline constexpr std::size_t NAME_COLUMN = 24;

// The element's Hungarian name in UTF-8, from the question table: "hélium" for "H é l i u m"
// (and "ón", "ólom", whose capital Ó the table cannot hold).
std::string element_name_utf8(int index);

// `value` with two decimals and the teacher's decimal separator: "3.27", in Hungarian "3,27".
std::string decimal_text(double value);

struct ReportRequest {
    std::filesystem::path results_file;              // "-": standard input, a pipe or a file
    std::optional<std::filesystem::path> html_file;  // --html OUT.html
    ReportFilter filter;
};

// Prints the report on `out` (and writes the page when asked) and the warnings on `errors`.
// Returns 0, or 1 when the file cannot be read or is not a results file, or the report or the
// page cannot be written.
int run_report(const ReportRequest& request, std::ostream& out, std::ostream& errors);

// The report of `file` with no filter and no page.
int run_report(const std::filesystem::path& file, std::ostream& out, std::ostream& errors);

}  // namespace zumplek
