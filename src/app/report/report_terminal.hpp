// The report for a terminal, class by class: a table of the class's passes (the date and time,
// the name, the class, the errors, the time, the mark, how many were answered and whether time
// ran out), then the count, the average, the marks as a bar chart, the symbols answered wrong
// most often and the pupils over the term; a short comparison of the classes ends a report of
// several. Every text from the file is made terminal-safe and names are cut to NAME_COLUMN
// characters.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/report/report_book.hpp"
#include "app/report/report_tally.hpp"

namespace zumplek {

// Writes the report of `book`; `asked` is the filter, whose class, when no pass matched it, is
// told with `classes_there` (the classes the files hold). bad() on `out` shows a failed write.
void write_terminal_report(const ReportBook& book, const ReportFilter& asked,
                           const std::vector<std::string>& classes_there, std::ostream& out);

}  // namespace zumplek
