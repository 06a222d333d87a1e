#include "app/report/results_report.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>

#include "app/report/report_page.hpp"
#include "app/report/report_terminal.hpp"
#include "platform/files/input_file.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t READ_SIZE = 64 * 1024;

// Reads the whole input in pieces and hands them on, the byte-order mark left out. Throws
// InputFileError when a read fails.
template <typename Piece>
void read_pieces(InputFile& input, Piece&& piece) {
    std::unique_ptr<char[]> buffer(new char[READ_SIZE]);
    std::string start;  // the first bytes, until the mark can be told
    bool started = false;
    for (;;) {
        const std::size_t got = input.read_some(buffer.get(), READ_SIZE);
        std::string_view bytes(buffer.get(), got);
        if (!started) {
            start.append(bytes);
            if (got > 0 && start.size() < UTF8_BYTE_ORDER_MARK.size()) continue;
            started = true;
            std::string_view first = start;
            if (first.starts_with(UTF8_BYTE_ORDER_MARK)) {
                first.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
            }
            if (!piece(first) || got == 0) return;
            continue;
        }
        if (got == 0 || !piece(bytes)) return;
    }
}

// The same file as the input (`-`: the one standard input is): a page written over it would
// destroy the results.
bool same_file(const std::filesystem::path& page, const std::filesystem::path& input) {
    struct stat sa {};
    struct stat sb {};
    const int read = input == "-" ? ::fstat(STDIN_FILENO, &sb) : ::stat(input.c_str(), &sb);
    return ::stat(page.c_str(), &sa) == 0 && read == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

int run_report(const ReportRequest& request, std::ostream& out, std::ostream& errors) {
    const std::string name = terminal_safe(request.results_file.string());
    const auto fail = [&](const std::string& message) {
        errors << "zumplek: " << message << '\n' << std::flush;
        return 1;
    };
    if (request.html_file && same_file(*request.html_file, request.results_file)) {
        return fail(tr_fill("{file}: the page cannot be written over the results file",
                            {{"file", terminal_safe(request.html_file->string())}}));
    }
    const auto cannot_read = [&](const InputFileError& error) {
        return fail(tr_fill("{file}: cannot be read: {cause}",
                            {{"file", name}, {"cause", terminal_safe(error.what())}}));
    };
    std::optional<InputFile> input;
    try {
        // "-" is standard input, a pipe or a file.
        input.emplace(request.results_file == "-" ? "/dev/stdin" : request.results_file.string());
    } catch (const InputFileError& error) {
        return cannot_read(error);
    }

    std::unique_ptr<PageFile> page_file;
    std::unique_ptr<ReportPage> page;
    if (request.html_file) {
        try {
            page_file = std::make_unique<PageFile>(
                *request.html_file,
                request.private_page ? std::optional<unsigned>(0600U) : std::nullopt);
        } catch (const PageFileError& error) {
            return fail(error.what());
        }
        page = std::make_unique<ReportPage>(page_file->stream(), request);
    }
    TerminalReport terminal(out);

    ReportTally tally;
    bool header_seen = false;
    std::size_t header_columns = 0;
    bool refused = false;
    int write_error = 0;  // errno of the write that failed, taken at once
    CsvReader reader([&](const CsvRow& row) {
        if (!header_seen) {
            if (!is_results_header(row)) {
                refused = true;
                return false;
            }
            header_seen = true;
            header_columns = row.cells.size();
            return true;
        }
        auto pass = pass_of(row, header_columns);
        if (const auto* why = std::get_if<std::string>(&pass)) {
            errors << "zumplek: " << name << ':' << row.line << ": "
                   << tr_fill("skipped, not a pass: {reason}", {{"reason", *why}}) << '\n';
            return true;
        }
        const ReportedPass& reported = std::get<ReportedPass>(pass);
        if (!request.filter.accepts(reported)) return true;
        tally.add(reported);
        terminal.pass(reported);
        if (page) page->pass(reported);
        // Once the report cannot be written, reading on is of no use.
        if (out) return true;
        write_error = errno;
        return false;
    });
    try {
        read_pieces(*input, [&](std::string_view piece) { return reader.feed(piece); });
    } catch (const InputFileError& error) {
        return cannot_read(error);
    }
    reader.finish();
    if (refused) return fail(tr_fill("{file}: not a results file of zumplek", {{"file", name}}));
    if (out) {
        terminal.end(tally);
        if (!out) write_error = errno;
    }
    if (!out) {
        return fail(tr_fill("cannot write the report: {cause}",
                            {{"cause", std::strerror(write_error != 0 ? write_error : EIO)}}));
    }
    if (page) {
        page->end(tally);
        try {
            page_file->commit();
        } catch (const PageFileError& error) {
            return fail(error.what());
        }
    }
    return 0;
}

int run_report(const std::filesystem::path& file, std::ostream& out, std::ostream& errors) {
    ReportRequest request;
    request.results_file = file;
    return run_report(request, out, errors);
}

}  // namespace zumplek
