// The report for a terminal: a table of the passes as they are read, then the count, the
// marks as a bar chart with the average, and the symbols answered wrong most often. Every
// text from the file is made terminal-safe and names are cut to NAME_COLUMN characters.
#pragma once

#include <ostream>
#include <string>

#include "app/report/report_writer.hpp"

namespace zumplek {

class TerminalReport final : public ReportWriter {
public:
    // Rows are handed to `out` in pieces; bad() on `out` shows a failed write soon after it.
    explicit TerminalReport(std::ostream& out);
    void pass(const ReportedPass& pass) override;
    void end(const ReportTally& tally) override;

private:
    std::ostream& out_;
    std::size_t date_width_, name_width_, errors_width_, time_width_, mark_width_;
    void write_pending();

    bool table_started_ = false;
    std::string pending_;
};

}  // namespace zumplek
