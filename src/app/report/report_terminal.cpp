#include "app/report/report_terminal.hpp"

#include <algorithm>
#include <string>

#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t DATE_COLUMN = 19;
constexpr std::size_t ERRORS_COLUMN = 6;
constexpr std::size_t TIME_COLUMN = 8;
constexpr std::size_t MARK_COLUMN = 4;
constexpr std::uint64_t WIDEST_BAR = 50;

std::string right_aligned(std::string_view utf8, std::size_t width) {
    const std::string text = cut_to_width(utf8, width);
    return std::string(width - shown_width(text), ' ') + text;
}

constexpr std::size_t BATCH = 32 * 1024;

bool is_plain_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Appends terminal-safe text fitted to `width`, and the blanks before the next column.
void append_fitted(std::string& line, std::string_view safe, std::size_t width) {
    const bool plain = safe.size() <= width && std::all_of(safe.begin(), safe.end(), [](char c) {
                           return static_cast<unsigned char>(c) < 0x80;
                       });
    if (plain) {  // the usual case, a short plain name: no copy of it
        line.append(safe).append(width - safe.size() + 2, ' ');
    } else {
        line.append(fitted(safe, width)).append("  ");
    }
}

}  // namespace

TerminalReport::TerminalReport(std::ostream& out)
    : out_(out),
      // Each column is as wide as its heading in the teacher's language, or its widest cell.
      date_width_(std::max(DATE_COLUMN, shown_width(tr("date and time")))),
      name_width_(std::max(NAME_COLUMN, shown_width(tr("name")))),
      errors_width_(std::max(ERRORS_COLUMN, shown_width(tr("errors")))),
      time_width_(std::max(TIME_COLUMN, shown_width(tr("time")))),
      mark_width_(std::max(MARK_COLUMN, shown_width(tr("mark")))) {}

void TerminalReport::pass(const ReportedPass& pass) {
    std::string& line = pending_;  // rows go out in pieces of about BATCH bytes
    if (!table_started_) {
        table_started_ = true;
        line = fitted(tr("date and time"), date_width_) + "  " + fitted(tr("name"), name_width_) +
               "  " + right_aligned(tr("errors"), errors_width_) + "  " +
               fitted(tr("time"), time_width_) + "  " + right_aligned(tr("mark"), mark_width_) +
               '\n';
    }
    // The date and the time were checked to be digits and separators.
    append_fitted(line, pass.date_time, date_width_);
    if (is_plain_ascii(pass.name)) {  // nothing to make safe
        append_fitted(line, pass.name, name_width_);
    } else {
        append_fitted(line, terminal_safe(pass.name), name_width_);
    }
    line.append(right_aligned(std::to_string(pass.error_count), errors_width_)).append("  ");
    append_fitted(line, pass.time_shown, time_width_);
    line.append(right_aligned(std::to_string(pass.mark), mark_width_)).append("\n");
    if (line.size() >= BATCH) write_pending();
}

void TerminalReport::write_pending() {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
}

void TerminalReport::end(const ReportTally& tally) {
    write_pending();
    std::string text = table_started_ ? "\n" : "";
    text += tr_fill("Passes: {count}", {{"count", std::to_string(tally.passes)}}) + '\n';
    if (const auto average = tally.average()) {
        text += tr_fill("Average mark: {average}", {{"average", decimal_text(*average)}}) + '\n';
    }
    text += '\n' + std::string(tr("Marks")) + '\n';
    const std::uint64_t most = *std::max_element(tally.marks.begin(), tally.marks.end());
    const std::size_t count_width = std::to_string(most).size();
    for (int mark = 5; mark >= 1; --mark) {
        const std::uint64_t count = tally.marks[static_cast<std::size_t>(mark - 1)];
        // One # a pass; scaled down to WIDEST_BAR when a mark has more, every pass still shown.
        const std::uint64_t bar =
            most <= WIDEST_BAR ? count : (count * WIDEST_BAR + most - 1) / most;
        std::string line = "  " + std::to_string(mark) + "  " +
                           right_aligned(std::to_string(count), count_width) + "  " +
                           std::string(static_cast<std::size_t>(bar), '#');
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    text += '\n' + std::string(tr("Answered wrong most often")) + '\n';
    const std::vector<int> top = tally.most_wrong(TOP_SYMBOLS);
    if (top.empty()) text += "  " + std::string(tr("none")) + '\n';
    for (const int index : top) {
        const std::string symbol(ELEMENT_QUESTIONS[static_cast<std::size_t>(index)].symbol.bytes());
        text += "  " + fitted(symbol, 2) + "  " +
                std::to_string(tally.wrong[static_cast<std::size_t>(index)]) + '\n';
    }
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
}

}  // namespace zumplek
