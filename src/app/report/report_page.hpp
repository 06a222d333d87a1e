// The report as one self-contained HTML page (no network, no file beside it), class by class:
// the class's passes as a table that sorts by date, name and mark (with what each pupil
// answered wrong), the marks as a bar chart with the average, the pupils over the term, and
// how often each element of the table was answered wrong, with its Hungarian name; a short
// comparison ends a page of several classes. It prints on A4, each class on a page of its own,
// the column headings on every page. The browser's results view shows the same content inside
// its own page, which carries the same style and sorting script (report_assets.hpp).
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/report/report_book.hpp"
#include "app/report/report_request.hpp"

namespace zumplek {

// Text made safe inside HTML: markup characters as references, invalid UTF-8 and control
// characters as they show on a terminal ('?').
std::string html_text(std::string_view bytes);

// The page's text as it is written, handed on in pieces of about 64 KiB (a page of millions of
// passes is never whole in memory): to a file's stream natively, to a string in the browser's
// page, which leaves the C++ streams out to stay small.
class PageText {
public:
    explicit PageText(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
    PageText& operator<<(std::string_view text);
    PageText& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <std::integral Number>
    PageText& operator<<(Number number) {
        return *this << std::string_view(std::to_string(number));
    }
    // Hands on what is not yet handed on; the last piece of a page.
    void flush();

private:
    static constexpr std::size_t PIECE = 64 * 1024;
    std::function<void(std::string_view)> write_;
    std::string buffer_;
};

// Writes the report's content: its heading, the days it covers, what it was made of (the files
// when there are any, the class asked for, the passes counted once and those voided), then the
// classes. For an element of class "report" that the report's style and script apply to.
void write_report_content(const ReportBook& book, const ReportRequest& request, PageText& out);

// The page's parts that a live view of a lesson shows too, inside an element of class "report"
// with the page's style (report_page_style()) and no script.
// The count of passes, the average mark and the marks as a bar chart.
void write_marks(const ReportTally& tally, PageText& out);
// How often each element of `indexes` (table indexes, in the order shown) was answered wrong,
// and in what share of the passes.
void write_elements(const ReportTally& tally, const std::vector<int>& indexes, PageText& out);

// The page's style sheet (report_page.css), which those parts are drawn with: every rule is of
// an element of class "report" or within one.
std::string_view report_page_style();

// The whole page's Content-Security-Policy: its own style and script by their hashes, nothing
// else loaded, no form sent.
std::string report_page_policy();

// The whole page, its content in a body of class "report" under a policy that lets only its
// own style and script in; bad() on `out` shows a failed write.
void write_report_page(const ReportBook& book, const ReportRequest& request, std::ostream& out);

// "Period: 2026-12-01 – 2026-12-23" (in Hungarian "Időszak: 2026. 12. 01. – 2026. 12. 23."),
// the days of --since and --until as the report writes days; nothing when neither is given.
std::optional<std::string> period_text(const ReportFilter& filter);

}  // namespace zumplek
