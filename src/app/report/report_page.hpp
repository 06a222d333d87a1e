// The report as one self-contained HTML page (no network, no file beside it): the passes as a
// table that sorts by date, name and mark, the marks as a bar chart with the average, and the
// symbols answered wrong most often with the element's Hungarian name. The rows are written as
// they are read; the summary, written last, is shown above them. It prints on A4.
#pragma once

#include <ostream>

#include "app/report/page_file.hpp"
#include "app/report/report_request.hpp"
#include "app/report/report_writer.hpp"

namespace zumplek {

// Text made safe inside HTML: markup characters as references, invalid UTF-8 and control
// characters as they show on a terminal ('?').
std::string html_text(std::string_view bytes);

class ReportPage final : public ReportWriter {
public:
    // Writes the page's head and the table's start at once.
    ReportPage(std::ostream& out, const ReportRequest& request);
    void pass(const ReportedPass& pass) override;
    void end(const ReportTally& tally) override;

private:
    std::ostream& out_;
};

}  // namespace zumplek
