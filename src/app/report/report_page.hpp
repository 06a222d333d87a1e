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
#include <vector>

#include "app/report/page_file.hpp"
#include "app/report/report_book.hpp"
#include "app/report/report_request.hpp"

namespace zumplek {

// Text made safe inside HTML: markup characters as references, invalid UTF-8 and control
// characters as they show on a terminal ('?').
std::string html_text(std::string_view bytes);

// The page's parts that a live view of a lesson shows too. They need the page's style (or one
// that fills `.bar`) and no script.
// The count of passes, the average mark and the marks as a bar chart.
void write_marks(const ReportTally& tally, std::ostream& out);
// How often each element of `indexes` (table indexes, in the order shown) was answered wrong,
// and in what share of the passes.
void write_elements(const ReportTally& tally, const std::vector<int>& indexes, std::ostream& out);

// The page's style sheet, which those parts are drawn with.
std::string_view report_page_style();

// Writes the whole page; bad() on `out` shows a failed write.
void write_report_page(const ReportBook& book, const ReportRequest& request, std::ostream& out);

}  // namespace zumplek
