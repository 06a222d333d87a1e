/*
 * Turns a results file into the teacher's summary, printed on a stream and, when asked, written as
 * a page too. Bytes go from the input through a CSV reader to one callback, which checks the
 * header, turns each later row into a pass, filters it, and hands it to the tally, the terminal
 * report and the page. Rows are dropped once handled and only the counts stay, so the closing
 * sections wait until reading has ended. The small helpers check days, rank symbols and spell
 * numbers and element names.
 */
#include "app/results_report.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>

#include "app/report_page.hpp"
#include "app/report_terminal.hpp"
#include "app/terminal_text.hpp"
#include "platform/input_file.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t READ_SIZE = 64 * 1024;
constexpr std::size_t DAY_LENGTH = 10;  // "2026-12-23"

// Reads the whole input in pieces and hands them on, the byte-order mark left out. Throws
// InputFileError when a read fails.
template <typename Piece>
void read_pieces(InputFile& input, Piece&& piece) {
    // The callback steers the loop: false from `piece` ends the reading early, without an error.
    std::unique_ptr<char[]> buffer(new char[READ_SIZE]);
    std::string start;  // the first bytes, until the mark can be told
    bool started = false;
    for (;;) {
        const std::size_t got = input.read_some(buffer.get(), READ_SIZE);
        std::string_view bytes(buffer.get(), got);
        if (!started) {
            start.append(bytes);
            // A pipe may deliver fewer than three bytes at first, so a mark split as two bytes and
            // one is still recognised. At the end of input (`got` is 0) whatever was gathered is
            // handed on, even if it is shorter than a mark.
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

// The same file as an input: a page written over it would destroy the results.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {};
    struct stat sb {};
    // Device and inode are compared rather than paths, so a symbolic or hard link to the results
    // file is recognised too. A page that does not exist yet fails `stat` and counts as different.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

// The fixed width and zero padding matter: ReportFilter::accepts() compares days as text, which
// matches calendar order only in this form. Checking the digits first also means `std::stoi`
// cannot throw.
bool is_report_day(std::string_view text) {
    if (text.size() != DAY_LENGTH || text[4] != '-' || text[7] != '-') return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const int year = std::stoi(std::string(text.substr(0, 4)));
    const int month = std::stoi(std::string(text.substr(5, 2)));
    const int day = std::stoi(std::string(text.substr(8, 2)));
    if (month < 1 || month > 12 || day < 1) return false;
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 and 2000 are leap years, 1900 is not; so 2024-02-29 passes and 1900-02-29 is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool ReportFilter::accepts(const ReportedPass& pass) const {
    if (class_name && pass.class_name != *class_name) return false;
    // Cutting the time off makes `until` inclusive: "2026-12-23T09:41:05" as a whole would sort
    // after "2026-12-23" and be left out.
    const std::string_view day = std::string_view(pass.date_time).substr(0, DAY_LENGTH);
    if (since && day < *since) return false;
    if (until && day > *until) return false;
    return true;
}

void ReportTally::add(const ReportedPass& pass) {
    ++passes;
    // Needs a mark from 1 to 5; there is no check here, and 0 would index far outside the array.
    ++marks[static_cast<std::size_t>(pass.mark - 1)];
    for (std::size_t i = 0; i < wrong.size(); ++i) wrong[i] += (pass.wrong >> i) & 1U;
}

std::optional<double> ReportTally::average() const {
    if (passes == 0) return std::nullopt;
    double sum = 0;
    // Slot i stands for mark i + 1: one 3 and two 5s give 3 + 10 = 13, and 13 / 3 is about 4.33.
    for (std::size_t i = 0; i < marks.size(); ++i) sum += static_cast<double>(marks[i] * (i + 1));
    return sum / static_cast<double>(passes);
}

std::vector<int> ReportTally::most_wrong(std::size_t most) const {
    std::vector<int> ranked;
    for (std::size_t i = 0; i < wrong.size(); ++i) {
        if (wrong[i] > 0) ranked.push_back(static_cast<int>(i));
    }
    // `ranked` starts in table order and the sort is stable, so ties keep that order: counts 2, 0,
    // 5, 2 give indexes 2, 0, 3.
    std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) {
        return wrong[static_cast<std::size_t>(a)] > wrong[static_cast<std::size_t>(b)];
    });
    if (ranked.size() > most) ranked.resize(most);
    return ranked;
}

std::string decimal_text(double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", value);
    const std::string text(number);
    const auto point = text.find('.');
    // `snprintf` follows the C locale, so the number may already have another separator; it is
    // then returned as it is.
    if (point == std::string::npos) return text;
    // TRANSLATORS: a number with two decimals (the average mark); put your language's decimal
    // separator between {whole} and {fraction}.
    return tr_fill("{whole}.{fraction}",
                   {{"whole", text.substr(0, point)}, {"fraction", text.substr(point + 1)}});
}

std::string element_name_utf8(int index) {
    // The table spells each name with one blank between its letters.
    const std::string_view spaced =
        ELEMENT_QUESTIONS[static_cast<std::size_t>(index)].element_name.bytes();
    std::string bytes;
    // Takes the bytes at 0, 2, 4 and so on, which works because each letter is a single byte in
    // the table's encoding.
    for (std::size_t i = 0; i < spaced.size(); i += 2) bytes += spaced[i];
    if (!bytes.empty() && bytes[0] >= 'A' && bytes[0] <= 'Z')
        bytes[0] = static_cast<char>(bytes[0] - 'A' + 'a');
    // Code page 437 has no capital Ó, so the pupil's screen writes tin and lead as "On" and
    // "Olom"; the teacher's page, in UTF-8, gives them their own spelling.
    if (bytes == "on") return "ón";
    if (bytes == "olom") return "ólom";
    return Text::from_bytes(bytes).to_utf8();
}

int run_report(const ReportRequest& request, std::ostream& out, std::ostream& errors) {
    // For messages only; the file is opened by its unaltered path.
    const std::string name = terminal_safe(request.results_file.string());
    const auto fail = [&](const std::string& message) {
        errors << "zumplek: " << message << '\n' << std::flush;
        return 1;
    };
    // Must stay ahead of the creation of the PageFile below.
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

    // `page` writes to the stream of `page_file`, so it is declared second and destroyed first.
    std::unique_ptr<PageFile> page_file;
    std::unique_ptr<ReportPage> page;
    if (request.html_file) {
        try {
            page_file = std::make_unique<PageFile>(*request.html_file);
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
    // Returning true asks for the next row, false stops the reading.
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
        // The texts in `reported` point into `row`, so they must be used before this callback
        // returns.
        terminal.pass(reported);
        if (page) page->pass(reported);
        // Once the report cannot be written, reading on is of no use.
        if (out) return true;
        // Later calls may overwrite `errno`.
        write_error = errno;
        return false;
    });
    try {
        read_pieces(*input, [&](std::string_view piece) { return reader.feed(piece); });
    } catch (const InputFileError& error) {
        return cannot_read(error);
    }
    // The flags are looked at only after this call, so that a row it may still hand to the
    // callback counts too.
    reader.finish();
    if (refused) return fail(tr_fill("{file}: not a results file of zumplek", {{"file", name}}));
    if (out) {
        terminal.end(tally);
        if (!out) write_error = errno;
    }
    if (!out) {
        // A stream can fail without setting `errno`; EIO then gives the message a cause instead of
        // "Success".
        return fail(tr_fill("cannot write the report: {cause}",
                            {{"cause", std::strerror(write_error != 0 ? write_error : EIO)}}));
    }
    // The page is committed last, so a refused file, a read error or a failed terminal report
    // returns before `commit()` is reached.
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
