// The report as one self-contained HTML page (no network, no file beside it), class by class:
// the class's passes as a table that sorts by date, name and mark (with what each pupil
// answered wrong), the marks as a bar chart with the average, the pupils over the term, and
// how often each element of the table was answered wrong, with its Hungarian name; a short
// comparison ends a page of several classes. It prints on A4, each class on a page of its own,
// the column headings on every page.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "app/report/page_file.hpp"
#include "app/report/report_book.hpp"
#include "app/report/report_request.hpp"

namespace zumplek {

// Text made safe inside HTML: markup characters as references, invalid UTF-8 and control
// characters as they show on a terminal ('?').
std::string html_text(std::string_view bytes);

// Writes the whole page; bad() on `out` shows a failed write.
void write_report_page(const ReportBook& book, const ReportRequest& request, std::ostream& out);

}  // namespace zumplek
