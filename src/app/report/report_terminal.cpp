/*
 * Lays a report book out as plain text columns on a stream. The write functions append to one
 * string held by Writer, and the two long tables let it go out in batches between rows. Each class
 * gets its passes, then its summary, then its pupils; the comparison and the notes on repeated and
 * voided passes come last. Column widths are settled before a table's first row, so headings and
 * rows line up in whatever language the headings are.
 */
#include "app/report/report_terminal.hpp"

#include <algorithm>
#include <string>

#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t DATE_COLUMN = 16;  // "2026-12-25 01:15", at least
// These widths, like the one above, are the least a column gets: heading_width() widens it when
// the translated heading needs more.
constexpr std::size_t CLASS_COLUMN = 8;
constexpr std::size_t ERRORS_COLUMN = 6;
constexpr std::size_t TIME_COLUMN = 8;
constexpr std::size_t MARK_COLUMN = 4;
constexpr std::size_t ANSWERED_COLUMN = 8;
constexpr std::uint64_t WIDEST_BAR = 50;
// Bytes gathered before a write. The size is looked at only after a whole row, so the buffer can
// grow past it.
constexpr std::size_t BATCH = 32 * 1024;

// The text is cut first because the subtraction is unsigned: text wider than the column would wrap
// it round to a huge count of blanks. "7" in a column of 6 gets five blanks before it.
std::string right_aligned(std::string_view utf8, std::size_t width) {
    const std::string text = cut_to_width(utf8, width);
    return std::string(width - shown_width(text), ' ') + text;
}

// Printable ASCII only, 0x20 to 0x7E. A byte from 0x80 up fails whether char is signed (it is
// negative, below 0x20) or unsigned (it is not below 0x7F). Empty text counts as plain.
bool is_plain_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Printable ASCII holds no control character, so only other text has to go through
// terminal_safe().
std::string safe(std::string_view text) {
    return is_plain_ascii(text) ? std::string(text) : terminal_safe(text);
}

// Appends terminal-safe text fitted to `width`, and the blanks before the next column.
void append_fitted(std::string& line, std::string_view safe_text, std::size_t width) {
    // A byte count equals the shown width only in ASCII, so other text goes through fitted(). The
    // size test also keeps the subtraction below from wrapping; "Anna" in a column of 24 is
    // followed by 22 blanks, two of them the gap.
    const bool plain = safe_text.size() <= width &&
                       std::all_of(safe_text.begin(), safe_text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain) {  // the usual case, a short plain name: no copy of it
        line.append(safe_text).append(width - safe_text.size() + 2, ' ');
    } else {
        line.append(fitted(safe_text, width)).append("  ");
    }
}

// The heading row and the rows under it must use the same result: a heading 9 wide turns a column
// of 8 into one of 9.
std::size_t heading_width(std::size_t least, const char* heading) {
    return std::max(least, shown_width(heading));
}

std::string class_heading(const std::string& label) {
    return label.empty() ? std::string(tr("Passes without a class"))
                         : tr_fill("Class {class}", {{"class", safe(label)}});
}

// Gathers text for a stream it does not own, which must outlive it. The destructor writes what is
// left if the report is cut short by an exception; after an explicit flush() it has nothing to
// add.
class Writer {
public:
    explicit Writer(std::ostream& out) : out_(out) {}
    ~Writer() { flush(); }
    std::string& text() { return text_; }
    void maybe_flush() {
        if (text_.size() >= BATCH) flush();
    }
    // A failed write is not reported here; it stays in the stream's state, which the caller looks
    // at when the report is done.
    void flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    std::ostream& out_;
    std::string text_;
};

// Writes the passes in the half-open range from group.first up to group.end of book.passes, in the
// order the book holds them.
void write_passes(const ReportBook& book, const ReportedClass& group, Writer& writer) {
    // Every date is as wide as any other in the teacher's form.
    const std::size_t date_width =
        heading_width(std::max(DATE_COLUMN, shown_width(shown_date_time("2026-12-25T01:15:00"))),
                      tr("date and time"));
    const std::size_t name_width = heading_width(NAME_COLUMN, tr("name"));
    const std::size_t class_width = heading_width(CLASS_COLUMN, tr("class"));
    const std::size_t errors_width = heading_width(ERRORS_COLUMN, tr("errors"));
    const std::size_t time_width = heading_width(TIME_COLUMN, tr("time"));
    const std::size_t mark_width = heading_width(MARK_COLUMN, tr("mark"));
    const std::size_t answered_width = heading_width(ANSWERED_COLUMN, tr("answered"));
    // This is the writer's whole buffer, not one line. The reference stays good across a flush,
    // which empties the string but does not replace it.
    std::string& line = writer.text();
    line += fitted(tr("date and time"), date_width) + "  " + fitted(tr("name"), name_width) + "  " +
            fitted(tr("class"), class_width) + "  " + right_aligned(tr("errors"), errors_width) +
            "  " + fitted(tr("time"), time_width) + "  " + right_aligned(tr("mark"), mark_width) +
            "  " + right_aligned(tr("answered"), answered_width) + "  " + tr("time up") + '\n';
    // The label and the two time-up texts are the same for each row, so they are made once, before
    // the loop.
    const std::string class_label = safe(group.label);
    const DateTimeForm form;
    const std::string time_up = time_up_text(true), in_time = time_up_text(false);
    std::string date;
    for (std::size_t i = group.first; i < group.end; ++i) {
        const KeptPass& pass = book.passes[i];
        // One string serves all rows, and append() adds to what is there, so it has to be emptied
        // first.
        date.clear();
        form.append(date, pass.date_time());
        append_fitted(line, date, date_width);
        const std::string& name = book.name_of(pass);
        // safe() would return a copy even of a plain name; testing here lets the usual name go
        // straight into the line.
        if (is_plain_ascii(name)) {  // nothing to make safe
            append_fitted(line, name, name_width);
        } else {
            append_fitted(line, terminal_safe(name), name_width);
        }
        append_fitted(line, class_label, class_width);
        line.append(right_aligned(std::to_string(pass.error_count()), errors_width)).append("  ");
        append_fitted(line, pass.time_shown(), time_width);
        line.append(right_aligned(std::to_string(pass.mark()), mark_width)).append("  ");
        line.append(right_aligned(std::to_string(pass.answered()), answered_width)).append("  ");
        line.append(pass.time_up() ? time_up : in_time).append("\n");
        writer.maybe_flush();
    }
}

// Serves one class's tally and, when no class has passes, the tally of the whole book. The average
// line is left out when there is nothing to average.
void write_summary(const ReportTally& tally, std::string& text) {
    text += tr_fill("Passes: {count}", {{"count", std::to_string(tally.passes)}}) + '\n';
    if (const auto average = tally.average()) {
        text += tr_fill("Average mark: {average}", {{"average", decimal_text(*average)}}) + '\n';
    }
    text += '\n' + std::string(tr("Marks")) + '\n';
    // The largest count sets both the width of the count column and the scale of the bars.
    const std::uint64_t most = *std::max_element(tally.marks.begin(), tally.marks.end());
    const std::size_t count_width = std::to_string(most).size();
    for (int mark = 5; mark >= 1; --mark) {
        // The scaled bar is rounded up so that a small count does not vanish. With most = 200, a
        // count of 1 gives (50 + 199) / 200 = 1, 200 gives 50 and 0 gives 0. When all counts are 0
        // the first branch is taken, so there is no division by zero.
        const std::uint64_t count = tally.marks[static_cast<std::size_t>(mark - 1)];
        // One # a pass; scaled down to WIDEST_BAR when a mark has more, every pass still shown.
        const std::uint64_t bar =
            most <= WIDEST_BAR ? count : (count * WIDEST_BAR + most - 1) / most;
        std::string line = "  " + std::to_string(mark) + "  " +
                           right_aligned(std::to_string(count), count_width) + "  " +
                           std::string(static_cast<std::size_t>(bar), '#');
        // A mark that nobody got has an empty bar, which would leave the two blanks of the gap at
        // the line's end.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    text += '\n' + std::string(tr("Answered wrong most often")) + '\n';
    const std::vector<int> top = tally.most_wrong(TOP_SYMBOLS);
    if (top.empty()) text += "  " + std::string(tr("none")) + '\n';
    for (const int index : top) {
        // The index of a symbol is its place in the question table and in tally.wrong alike.
        const std::string symbol(ELEMENT_QUESTIONS[static_cast<std::size_t>(index)].symbol.bytes());
        text += "  " + fitted(symbol, 2) + "  " +
                std::to_string(tally.wrong[static_cast<std::size_t>(index)]) + '\n';
    }
}

void write_pupils(const ReportBook& book, const ReportedClass& group, Writer& writer) {
    const std::size_t name_width = heading_width(NAME_COLUMN, tr("name"));
    const std::size_t passes_width = heading_width(6, tr("passes"));
    const std::size_t best_width = heading_width(4, tr("best"));
    std::string& text = writer.text();
    text += '\n' + std::string(tr("Pupils")) + '\n';
    text += "  " + fitted(tr("name"), name_width) + "  " +
            right_aligned(tr("passes"), passes_width) + "  " +
            right_aligned(tr("best"), best_width) + "  " + tr("last") + '\n';
    for (const PupilLine& line : book.pupil_lines(group)) {
        text += "  ";
        // A line holds a pupil's index, and the pupil an index into the book's names, so the name
        // takes two steps to reach.
        append_fitted(text, safe(book.names[book.pupils[line.pupil].name]), name_width);
        text += right_aligned(std::to_string(line.passes), passes_width) + "  " +
                right_aligned(std::to_string(line.best), best_width) + "  " +
                std::to_string(line.last) + '\n';
        writer.maybe_flush();
    }
}

void write_comparison(const ReportBook& book, std::string& text) {
    // The column starts as wide as its heading, grows to the widest label as it will be shown, and
    // stops at NAME_COLUMN: a label 30 wide gives 24.
    std::size_t class_width = shown_width(tr("class"));
    for (const ReportedClass& group : book.groups) {
        class_width = std::max(class_width, shown_width(safe(group.label)));
    }
    class_width = std::min(class_width, NAME_COLUMN);
    const std::size_t passes_width = heading_width(6, tr("passes"));
    const std::size_t average_width = heading_width(4, tr("average"));
    text += '\n' + std::string(tr("The classes compared")) + '\n';
    text += "  " + fitted(tr("class"), class_width) + "  " +
            right_aligned(tr("passes"), passes_width) + "  " +
            right_aligned(tr("average"), average_width) + '\n';
    // Passes without a class appear as "-", and a tally without an average is written as 0.
    for (const ReportedClass& group : book.groups) {
        text += "  " + fitted(group.label.empty() ? "-" : safe(group.label), class_width) + "  " +
                right_aligned(std::to_string(group.tally.passes), passes_width) + "  " +
                right_aligned(decimal_text(group.tally.average().value_or(0)), average_width);
        text.erase(text.find_last_not_of(' ') + 1);
        text += '\n';
    }
}

}  // namespace

void write_terminal_report(const ReportBook& book, const ReportFilter& asked,
                           const std::vector<std::string>& classes_there, std::ostream& out) {
    Writer writer(out);
    std::string& text = writer.text();
    // Without groups, the reader is told why only if a class was asked for; the summary is written
    // either way.
    if (book.groups.empty()) {
        if (asked.class_name) {
            std::string list;
            for (const std::string& label : classes_there) {
                // The empty label stands for passes without a class. If it is the only one there,
                // the list stays empty and the first message is chosen.
                if (label.empty()) continue;
                list += (list.empty() ? "" : ", ") + safe(label);
            }
            text +=
                (list.empty() ? tr_fill("No pass is of class {class}; no pass has a class.",
                                        {{"class", safe(*asked.class_name)}})
                              : tr_fill("No pass is of class {class}. The classes there are: "
                                        "{classes}.",
                                        {{"class", safe(*asked.class_name)}, {"classes", list}})) +
                "\n\n";
        }
        write_summary(book.all, text);
    }
    for (std::size_t g = 0; g < book.groups.size(); ++g) {
        const ReportedClass& group = book.groups[g];
        if (g > 0) text += '\n';
        text += class_heading(group.label) + "\n\n";
        write_passes(book, group, writer);
        text += '\n';
        write_summary(group.tally, text);
        write_pupils(book, group, writer);
    }
    // With a single class there is nothing to compare.
    if (book.groups.size() > 1) write_comparison(book, text);
    if (book.twice > 0) {
        text += '\n' +
                tr_n_fill("{count} pass was found twice and is counted once.",
                          "{count} passes were found twice and are counted once.", book.twice,
                          {{"count", std::to_string(book.twice)}}) +
                '\n';
    }
    if (book.voided > 0) {
        text += '\n' +
                tr_n_fill("{count} pass was voided by the teacher and is left out.",
                          "{count} passes were voided by the teacher and are left out.",
                          book.voided, {{"count", std::to_string(book.voided)}}) +
                '\n';
    }
    // The buffer has to reach the stream before the stream is flushed, so that a failed write
    // shows in its state when this function returns.
    writer.flush();
    out.flush();
}

}  // namespace zumplek
