/*
 * Queues each recorded pass as a CSV row and takes it off the queue only after
 * append_results_row() has saved it. New rows join at the back and saving works from the front, so
 * one failed write holds back everything behind it until a later record, void or retry gets
 * through. The date and name of the last pass are kept so that a void mark can repeat them.
 * Rescuing comes last, since it moves whatever is still queued into a separate file.
 */
#include "app/results/results_file.hpp"

#include <ctime>

#include "app/results/csv_reader.hpp"
#include "app/results/results_file_rules.hpp"
#include "app/results/row_format.hpp"
#include "platform/files/utf8_path.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::string_view CRLF = "\r\n";

}  // namespace

std::string not_regular_message() {
    return tr("it is not a regular file");
}

std::string not_results_message() {
    return tr("it is not a results file of zumplek (its first line is not the results header)");
}

bool starts_with_results_header(std::string_view text, bool whole_file) {
    // The reader does not skip a byte order mark, so it would become part of the first cell.
    if (text.starts_with(UTF8_BYTE_ORDER_MARK)) text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    bool header = false;
    CsvReader reader([&](const CsvRow& row) {
        header = (row.line_end || whole_file) && is_results_header(row);
        return false;  // the first row is all that counts
    });
    // feed() returns false once a row has been judged, so finish() runs only when no row has ended
    // yet. In a mere prefix such a row may go on past the bytes read, so the answer stays false.
    if (reader.feed(text) && whole_file) reader.finish();
    return header;
}

std::string lead_in_after(std::optional<char> last) {
    if (!last) return std::string(RESULTS_HEADER);
    if (*last == '\n') return std::string();
    // After "\r" only "\n" is missing; after a letter or digit the whole CRLF is.
    return std::string(*last == '\r' ? "\n" : CRLF);
}

ResultsFile::ResultsFile(std::filesystem::path file, std::ostream& errors, Clock now,
                         std::string class_label)
    : file_(std::move(file)),
      errors_(errors),
      class_label_(std::move(class_label)),
      now_(std::move(now)) {}

bool ResultsFile::record(const PassRecord& pass) {
    last_pass_.emplace(local_date_time(now_()), recorded_name(pass));
    unsaved_.push_back(csv_row(last_pass_->first, last_pass_->second, pass, class_label_));
    return save_told();
}

void ResultsFile::void_last() {
    if (!last_pass_) return;
    unsaved_.push_back(void_mark_row(last_pass_->first, last_pass_->second, class_label_));
    // Cleared even if saving fails: the mark is already queued, and a second call must not add
    // another.
    last_pass_.reset();
    save_told();
}

bool ResultsFile::save_told() {
    // The caller must have just queued a row, or this would wrap around. With three rows queued,
    // two were held back.
    const std::size_t held_back = unsaved_.size() - 1;
    const auto failure = save_unsaved();
    if (!failure) {
        if (held_back > 0) tell_saved_now(held_back);
        return true;
    }
    errors_ << "zumplek: "
            << tr_fill("cannot save the results in {file}: {cause}",
                       {{"file", terminal_safe(utf8_text(file_))}, {"cause", *failure}})
            << '\n'
            << std::flush;
    return false;
}

std::size_t ResultsFile::retry_unsaved() {
    const std::size_t held_back = unsaved_.size();
    // A failure is not reported here; the caller sees it in the count returned.
    if (held_back > 0 && !save_unsaved()) tell_saved_now(held_back);
    return unsaved_.size();
}

void ResultsFile::tell_saved_now(std::size_t count) {
    errors_ << "zumplek: "
            << tr_n_fill(
                   "{count} result held back is now saved in {file}",
                   "{count} results held back are now saved in {file}", count,
                   {{"count", std::to_string(count)}, {"file", terminal_safe(utf8_text(file_))}})
            << '\n'
            << std::flush;
}

std::optional<std::string> ResultsFile::save_unsaved() {
    while (!unsaved_.empty()) {
        if (auto failure = append_results_row(file_, unsaved_.front())) return failure;
        // Removed only after a successful append, so a failing row stays first in line.
        unsaved_.pop_front();
    }
    return std::nullopt;
}

RescuedRows ResultsFile::rescue_unsaved(const std::filesystem::path& data_folder) {
    RescuedRows rescued;
    rescued.count = unsaved_.size();
    if (unsaved_.empty()) return rescued;
    const std::time_t now = now_();
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-unsaved-%Y%m%d-%H%M%S", &local);
    const std::filesystem::path name = utf8_path(utf8_text(file_.stem()) + stamp + ".csv");
    // Joined into one append, so a place gets all the rows together.
    std::string rows;
    for (const std::string& row : unsaved_) rows += row;
    std::vector<std::filesystem::path> places{file_.parent_path() / name};
    if (!data_folder.empty()) places.push_back(data_folder / name);
    for (const auto& place : places) {
        const auto failure = append_results_row(place, rows);
        if (!failure) {
            rescued.file = place;
            unsaved_.clear();
            return rescued;
        }
        // Kept even if the next place works, so failures can stand beside a rescue file. If none
        // works, the rows stay queued.
        rescued.failures.push_back(utf8_text(place) + ": " + *failure);
    }
    return rescued;
}

}  // namespace zumplek
