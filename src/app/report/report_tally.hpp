// What a report counts: the filter that picks the passes, the tally of those it let through,
// and the texts every report writes them with (the element's name, the average's number).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/results/row_format.hpp"
#include "quiz/element_questions.hpp"

namespace zumplek {

// Which passes the report counts: those of one class (its label in any case), and from and
// until a day (inclusive, "2026-12-23"). What is not given lets every pass through.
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
    void add(const ReportedPass& pass) { add_pass(pass.mark, pass.wrong); }
    void add_pass(int mark, std::uint32_t wrong_symbols);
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

}  // namespace zumplek
