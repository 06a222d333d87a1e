/*
 * Turns a report request into the report and, when asked, a page and a spreadsheet. Folders are
 * expanded to files and the targets checked first; then each file is streamed through a CSV reader
 * whose row callback fills one ReportBook. A pass to void is looked for only after all files are
 * read, and its mark is saved before the book is closed and the outputs are written from it. A
 * failure on the way puts one message on the error stream and returns 1.
 */
#include "app/report/results_report.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include "app/report/page_file.hpp"
#include "app/report/report_book.hpp"
#include "app/report/report_page.hpp"
#include "app/report/report_spreadsheet.hpp"
#include "app/report/report_terminal.hpp"
#include "app/results/results_file.hpp"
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
    // The buffer is on the heap and not zeroed: only the bytes that a read has filled are looked
    // at.
    std::unique_ptr<char[]> buffer(new char[READ_SIZE]);
    std::string start;  // the first bytes, until the mark can be told
    bool started = false;
    for (;;) {
        const std::size_t got = input.read_some(buffer.get(), READ_SIZE);
        std::string_view bytes(buffer.get(), got);
        if (!started) {
            start.append(bytes);
            // A pipe may deliver the three bytes of the mark in separate reads, say 1 and then 2,
            // so short starts are joined until they can be compared. At the end of the input (got
            // is 0) a shorter start is handed on as it is.
            if (got > 0 && start.size() < UTF8_BYTE_ORDER_MARK.size()) continue;
            started = true;
            std::string_view first = start;
            if (first.starts_with(UTF8_BYTE_ORDER_MARK)) {
                first.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
            }
            // An empty input still hands on one empty piece. A false from the callee ends the
            // reading early, here and below.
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
    // Device and inode are compared, not names, so a link or another spelling of the path is
    // caught too. A page that does not exist yet fails stat() and is no match; an input that fails
    // it is left for the opening to report.
    return ::stat(page.c_str(), &sa) == 0 && read == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

namespace {

// The files a request names: each file as it is, each folder's *.csv files in order of their
// names. A folder that cannot be listed or holds none sets `failure`.
std::vector<std::filesystem::path> expand_inputs(const std::vector<std::filesystem::path>& given,
                                                 std::string& failure) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& path : given) {
        std::error_code error;
        // If the path cannot be looked up, is_directory() gives false and the path is kept as a
        // file, so the error comes up when it is opened.
        if (path != "-" && std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
                // The match is exact: "8a.CSV" is passed over, and so is a file named just ".csv",
                // whose extension is empty. Folders inside the folder are not entered.
                if (entry.path().extension() == ".csv") found.push_back(entry.path());
            }
            if (error) {
                failure = tr_fill("{file}: cannot be read: {cause}",
                                  {{"file", terminal_safe(path.string())},
                                   {"cause", terminal_safe(error.message())}});
                return {};
            }
            if (found.empty()) {
                failure = tr_fill("{folder}: the folder holds no results file (*.csv)",
                                  {{"folder", terminal_safe(path.string())}});
                return {};
            }
            // A directory is listed in no fixed order; sorting makes the files come in the same
            // order on each run.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(path);
        }
    }
    return files;
}

}  // namespace

int run_report(const ReportRequest& request, std::ostream& out, std::ostream& errors) {
    // Returns the exit code along with printing the message, so that a caller can leave with
    // "return fail(...)".
    const auto fail = [&](const std::string& message) {
        errors << "zumplek: " << message << '\n' << std::flush;
        return 1;
    };
    std::string failure;
    const std::vector<std::filesystem::path> files = expand_inputs(request.results_files, failure);
    if (!failure.empty()) return fail(failure);
    // This has to come before the page's target is opened, and it compares each input with both
    // outputs.
    for (const auto& file : files) {
        if (request.html_file && same_file(*request.html_file, file)) {
            return fail(tr_fill("{file}: the page cannot be written over the results file",
                                {{"file", terminal_safe(request.html_file->string())}}));
        }
        if (request.xlsx_file && same_file(*request.xlsx_file, file)) {
            return fail(tr_fill("{file}: the spreadsheet cannot be written over the results file",
                                {{"file", terminal_safe(request.xlsx_file->string())}}));
        }
    }

    // The page's target is checked before a byte is read.
    std::unique_ptr<PageFile> page_file;
    if (request.html_file) {
        try {
            page_file = std::make_unique<PageFile>(
                *request.html_file, nullptr,
                request.private_page ? std::optional<unsigned>(0600U) : std::nullopt);
        } catch (const PageFileError& error) {
            return fail(error.what());
        }
    }

    ReportBook book;
    // --void: the passes of its moment not yet voided, as their rows hold them (a few at most
    // are kept: more than one is already too many).
    struct Candidate {
        std::string date_time, name, class_name;
    };
    std::vector<Candidate> candidates;
    // The moment and name of the void marks already in the files, kept only for the moment that
    // was asked for.
    std::vector<std::pair<std::string, std::string>> voided_there;
    // A prefix is enough: "2026-12-25T01:15" matches a pass at 01:15:00 as well as one at
    // 01:15:42. Without a void request nothing matches.
    const auto of_the_moment = [&](std::string_view date_time) {
        return request.void_pass && date_time.starts_with(*request.void_pass);
    };
    std::vector<std::string> classes_there;  // every class found, let through or not
    // Folded forms of the labels in classes_there, used to spot a class already listed: "8.A"
    // after "8.a" adds nothing, and the spelling met first is the one shown.
    std::vector<std::string> folded_there;
    for (const std::filesystem::path& file : files) {
        // A file may have a name of its own for messages; otherwise its path is shown.
        const auto shown = request.shown_names.find(file);
        const std::string name =
            terminal_safe(shown != request.shown_names.end() ? shown->second : file.string());
        const auto cannot_read = [&](const InputFileError& error) {
            return fail(tr_fill("{file}: cannot be read: {cause}",
                                {{"file", name}, {"cause", terminal_safe(error.what())}}));
        };
        // Opening can throw, and the file has to outlive the try block, hence the optional that is
        // filled inside it.
        std::optional<InputFile> input;
        try {
            // "-" is standard input, a pipe or a file.
            input.emplace(file == "-" ? "/dev/stdin" : file.string());
        } catch (const InputFileError& error) {
            return cannot_read(error);
        }
        // These start afresh for each file, so each one needs a header of its own before its rows
        // count.
        bool header_seen = false;
        std::size_t header_columns = 0;
        bool refused = false;
        std::uint64_t full_at = 0;  // the line of the first pass the book had no room for
        // Returning false stops the file. Before that, refused or full_at is set, and these are
        // looked at once the reading is over; returning true goes on to the next row.
        CsvReader reader([&](const CsvRow& row) {
            // Files put one after another repeat the header: it starts their rows again.
            if (is_results_header(row)) {
                header_seen = true;
                // The rows that follow are read against the column count of the latest header, so
                // joined files may differ in it.
                header_columns = row.cells.size();
                return true;
            }
            if (!header_seen) {
                refused = true;
                return false;
            }
            // A void mark goes to the book whatever the filter says, and is noted for the --void
            // search if it is of that moment.
            if (const auto mark = void_mark_of(row)) {
                if (of_the_moment(mark->date_time)) {
                    voided_there.emplace_back(mark->date_time, mark->name);
                }
                if (book.add_void(mark->date_time, mark->name)) return true;
                full_at = row.line;
                return false;
            }
            auto pass = pass_of(row, header_columns);
            // pass_of() gives either the pass or the reason it is none; a bad row costs a warning,
            // not the report.
            if (const auto* why = std::get_if<std::string>(&pass)) {
                errors << "zumplek: " << name << ':' << row.line << ": "
                       << tr_fill("skipped, not a pass: {reason}", {{"reason", *why}}) << '\n';
                return true;
            }
            const ReportedPass& reported = std::get<ReportedPass>(pass);
            // Collected before the filter is applied, so a pass that the filter keeps out of the
            // report can still be voided.
            if (of_the_moment(reported.date_time) && candidates.size() < 10) {
                candidates.push_back({std::string(reported.date_time), std::string(reported.name),
                                      std::string(reported.class_name)});
            }
            // Also before the filter, since these are the classes to name when the one asked for
            // has no pass. Without a class filter the list is not needed and stays empty.
            if (request.filter.class_name) {
                const std::string folded = folded_label(reported.class_name);
                if (std::find(folded_there.begin(), folded_there.end(), folded) ==
                    folded_there.end()) {
                    folded_there.push_back(folded);
                    classes_there.emplace_back(reported.class_name);
                }
            }
            if (!request.filter.accepts(reported)) return true;
            // The book refuses a pass when it is full. Reading stops there, and the line number
            // goes into the message.
            if (!book.add(reported, row)) {
                full_at = row.line;
                return false;
            }
            return true;
        });
        try {
            read_pieces(*input, [&](std::string_view piece) { return reader.feed(piece); });
        } catch (const InputFileError& error) {
            return cannot_read(error);
        }
        reader.finish();
        if (refused) {
            return fail(tr_fill("{file}: not a results file of zumplek", {{"file", name}}));
        }
        if (full_at != 0) {
            return fail(
                tr_fill("{file}:{line}: more passes than one report holds: report on "
                        "fewer files, or on a part with --class, --since or --until",
                        {{"file", name}, {"line", std::to_string(full_at)}}));
        }
    }
    if (request.void_pass) {
        // A void mark may stand anywhere after its pass, even in a later file, so candidates can
        // be struck out only now. A mark matches on both the moment and the name.
        std::erase_if(candidates, [&](const Candidate& c) {
            return std::find(voided_there.begin(), voided_there.end(),
                             std::pair(c.date_time, c.name)) != voided_there.end();
        });
        const std::string file = terminal_safe(files.front().string());
        const std::string moment = terminal_safe(*request.void_pass);
        if (candidates.empty()) {
            return fail(tr_fill("{file}: no pass of {moment} to void",
                                {{"file", file}, {"moment", moment}}));
        }
        // Several passes fit the moment: nothing is voided, and they are listed with their full
        // times so that one can be picked.
        if (candidates.size() > 1) {
            std::string which;
            for (const Candidate& c : candidates) {
                which += "\n  " + terminal_safe(c.date_time) + "  " + terminal_safe(c.name);
            }
            return fail(tr_fill("{file}: more than one pass of {moment}; give its time to the "
                                "second:",
                                {{"file", file}, {"moment", moment}}) +
                        which);
        }
        const Candidate& pass = candidates.front();
        // The mark goes into the file first. If that fails the run ends here, with no report that
        // shows the pass as voided.
        if (const auto why = append_results_row(
                files.front(), void_mark_row(pass.date_time, pass.name, pass.class_name))) {
            return fail(tr_fill("cannot save the results in {file}: {cause}",
                                {{"file", file}, {"cause", *why}}));
        }
        // The file was read before the mark was added to it, so the book has to be told separately
        // for this report to leave the pass out.
        book.add_void(pass.date_time, pass.name);
        // This goes to the error stream, which keeps the report's own output free of it.
        errors << "zumplek: "
               << tr_fill("voided the pass of {name} at {moment}",
                          {{"name", terminal_safe(pass.name)},
                           {"moment", terminal_safe(pass.date_time)}})
               << '\n'
               << std::flush;
    }
    // All passes and void marks are in by now, the one just saved included; the three writers
    // below read the closed book.
    book.close();
    // Sorted so that the list does not depend on the order of the files or their rows.
    std::sort(classes_there.begin(), classes_there.end());

    write_terminal_report(book, request.filter, classes_there, out);
    // The terminal report ends with a flush, so a failed write shows here. The stream itself
    // carries no cause; errno may, and EIO stands in when it is 0.
    if (!out) {
        return fail(tr_fill("cannot write the report: {cause}",
                            {{"cause", std::strerror(errno != 0 ? errno : EIO)}}));
    }
    // The page is committed only after it has been written in full. A failure here still returns
    // 1, though the terminal report is already out.
    if (page_file) {
        try {
            write_report_page(book, request, page_file->stream());
            page_file->commit();
        } catch (const PageFileError& error) {
            return fail(error.what());
        }
    }
    // Comes last, so a failure here leaves a page that is already committed.
    if (request.xlsx_file) {
        try {
            write_report_spreadsheet(book, *request.xlsx_file);
        } catch (const PageFileError& error) {
            return fail(error.what());
        }
    }
    return 0;
}

int run_report(const std::filesystem::path& file, std::ostream& out, std::ostream& errors) {
    ReportRequest request;
    request.results_files = {file};
    return run_report(request, out, errors);
}

}  // namespace zumplek
