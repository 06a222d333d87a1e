// What the report's readers hand on: every pass that the filter let through, then the counts.
// The terminal's report and the page both take them as they come, so neither holds the passes.
#pragma once

#include "app/report/report_tally.hpp"

namespace zumplek {

class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void pass(const ReportedPass& pass) = 0;
    virtual void end(const ReportTally& tally) = 0;
};

}  // namespace zumplek
