/*
 * Resolves the configured results file and the cache folder, has run_report() write a private page
 * from the one into the other, then gives the page's path to show_page(). The steps run in this
 * order and the first failure ends the call with 1, so the viewer starts only after a report that
 * returned 0. Messages made here go through one lambda; run_report() gets the same `errors`
 * stream, so its failure adds no second message.
 */
#include "app/report/open_report.hpp"

#include <ostream>
#include <streambuf>
#include <string>

#include "app/report/results_report.hpp"
#include "app/report/show_page.hpp"
#include "platform/files/utf8_path.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

// Takes every byte and keeps none.
class DiscardingBuffer final : public std::streambuf {
protected:
    // not_eof() replaces the one value that the stream would take as a failed write.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    // A count below the one asked for would set the stream's badbit, so the full count is claimed.
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

int open_report(const std::optional<std::filesystem::path>& results_file, std::ostream& errors,
                const char* viewer, const Environment& environment) {
    const auto fail = [&](const std::string& message) {
        errors << "zumplek: " << message << '\n' << std::flush;
        return 1;
    };
    if (!results_file) return fail(tr("the settings keep no results (RESULTS_FILE is not set)"));
    const auto file = results_path(*results_file, environment);
    if (const auto* why = std::get_if<std::string>(&file)) {
        return fail(tr_fill("RESULTS_FILE {file}: {cause}",
                            {{"file", terminal_safe(utf8_text(*results_file))}, {"cause", *why}}));
    }
    const auto folder = report_cache_folder(environment);
    if (const auto* why = std::get_if<std::string>(&folder)) return fail(*why);

    ReportRequest request;
    request.results_files = {std::get<std::filesystem::path>(file)};
    request.html_file = std::get<std::filesystem::path>(folder) / REPORT_PAGE_NAME;
    request.private_page = true;  // pupils' names: for the teacher's eyes, whatever the folder
    DiscardingBuffer discard;     // only the page is wanted
    std::ostream terminal(&discard);
    if (run_report(request, terminal, errors) != 0) return 1;

    const std::string page = utf8_text(*request.html_file);
    if (const auto failure = show_page(viewer, page)) return fail(*failure);
    return 0;
}

}  // namespace zumplek
