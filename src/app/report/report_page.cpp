/*
 * Turns a grouped and tallied ReportBook into HTML, appended piece by piece to a PageText that
 * hands its buffer on whenever it grows large. write_report_page puts the document's head and
 * script around write_report_content, which goes through the groups in book order and calls the
 * chart, passes, pupils and elements writers for each. Helpers such as class_heading and
 * percent_text return plain text, and their callers pass it through html_text once, as it enters
 * the markup. Whoever creates the PageText must call flush() at the end, since its last piece is
 * not handed on by itself.
 */
#include "app/report/report_page.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/report/report_assets.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr int BAR_WIDTH = 260;  // the longest bar, in the chart's pixels
constexpr int BAR_HEIGHT = 18;
// The bars start here, which leaves room to their left for the mark's digit, drawn at x = 4.
constexpr int CHART_LEFT = 24;

// A heading that sorts its column: a plain element, not a form control, so that it prints in
// the headings repeated on every page.
std::string sort_heading(const char* text, int column, const char* kind, bool number) {
    // The text is escaped but `kind` goes into its attribute as it is, so it has to be a plain
    // word. `column` is the zero-based place of the cell in its row and must follow any change in
    // the order of the columns.
    return std::string("<th") + (number ? " class=\"number\"" : "") +
           "><span class=\"sort\" role=\"button\" tabindex=\"0\" data-column=\"" +
           std::to_string(column) + "\" data-kind=\"" + kind + "\">" + html_text(text) +
           "</span></th>";
}

std::string heading(const char* text, bool number = false) {
    return std::string(number ? "<th class=\"number\">" : "<th>") + html_text(text) + "</th>";
}

std::string number_cell(std::uint64_t value) {
    return "<td class=\"number\">" + std::to_string(value) + "</td>";
}

// Returned unescaped, because the caller puts it through html_text; escaping here as well would
// show "&amp;amp;" for an ampersand.
std::string class_heading(const std::string& label) {
    return label.empty() ? std::string(tr("Passes without a class"))
                         : tr_fill("Class {class}", {{"class", label}});
}

// Bit i of `wrong` stands for entry i of ELEMENT_QUESTIONS, so the value 5 (bits 0 and 2) gives
// the first and the third symbol with a blank between them. No bit set gives empty text. The shift
// needs the table to have at most 32 entries.
std::string wrong_symbols_text(std::uint32_t wrong) {
    std::string text;
    for (std::size_t i = 0; i < ELEMENT_QUESTIONS.size(); ++i) {
        if (((wrong >> i) & 1U) == 0) continue;
        if (!text.empty()) text += ' ';
        text += ELEMENT_QUESTIONS[i].symbol.bytes();
    }
    return text;
}

// "33%": the share of the passes, rounded to a whole percent.
std::string percent_text(std::uint64_t part, std::uint64_t whole) {
    // Rounds half up in whole numbers, by adding half of the divisor before dividing: 1 of 3 is
    // (200 + 3) / 6 = 33, and 1 of 8 is (200 + 8) / 16 = 13. With no passes it gives 0 instead of
    // dividing by zero.
    const std::uint64_t percent = whole == 0 ? 0 : (part * 200 + whole) / (2 * whole);
    // TRANSLATORS: a share of the passes, as a whole percent.
    return tr_fill("{percent}%", {{"percent", std::to_string(percent)}});
}

// A group's passes lie side by side in book.passes, from `first` up to but not including `end`.
// The numbers 0, 1 and 5 given to the sorting headings are the positions of those cells in the
// rows built below.
void write_passes(const ReportBook& book, const ReportedClass& group, PageText& out) {
    out << "<table class=\"passes\">\n<thead><tr>"
        << sort_heading(tr("Date and time"), 0, "text", false)
        << sort_heading(tr("Name"), 1, "name", false) << heading(tr("Class"))
        << heading(tr("Errors"), true) << heading(tr("Time"))
        << sort_heading(tr("Mark"), 5, "number", true) << heading(tr("Answered"), true)
        << heading(tr("Time up")) << heading(tr("Wrong symbols")) << "</tr></thead>\n<tbody>\n";
    // Escaped once before the loop, since every row of the group carries the same label.
    const std::string class_label = html_text(group.label);
    std::string row;
    for (std::size_t i = group.first; i < group.end; ++i) {
        const KeptPass& pass = book.passes[i];
        const std::string iso = pass.date_time();
        // The cell shows the date in the reader's form and keeps the ISO form in data-value,
        // because ISO text compares in order of time, which a localized date need not do.
        row = "<tr><td data-value=\"" + iso + "\">" + html_text(shown_date_time(iso)) +
              "</td><td>" + html_text(book.name_of(pass)) + "</td><td>" + class_label + "</td>" +
              number_cell(static_cast<std::uint64_t>(pass.error_count())) + "<td>" +
              pass.time_shown() + "</td>" + number_cell(static_cast<std::uint64_t>(pass.mark())) +
              number_cell(static_cast<std::uint64_t>(pass.answered())) + "<td>" +
              html_text(time_up_text(pass.time_up())) + "</td><td class=\"wrong\">" +
              wrong_symbols_text(pass.wrong_symbols()) + "</td></tr>\n";
        out << row;
    }
    out << "</tbody>\n</table>\n";
}

}  // namespace

// Draws from the tally alone, so it serves a single group and the whole book alike.
void write_marks(const ReportTally& tally, PageText& out) {
    out << "<div class=\"summary\">\n<div>\n<p class=\"count\">"
        << html_text(tr_fill("Passes: {count}", {{"count", std::to_string(tally.passes)}}))
        << "</p>\n";
    // An empty tally has no average, and the paragraph is then left out rather than showing a
    // zero.
    if (const auto average = tally.average()) {
        out << "<p class=\"average\">"
            << html_text(tr_fill("Average mark: {average}", {{"average", decimal_text(*average)}}))
            << "</p>\n";
    }
    out << "</div>\n<div>\n";
    // The floor of 1 keeps the division for the bar widths below from dividing by zero when no
    // mark was given; all bars are then 0 wide.
    const std::uint64_t most =
        std::max<std::uint64_t>(1, *std::max_element(tally.marks.begin(), tally.marks.end()));
    const int height = 5 * (BAR_HEIGHT + 6);
    // The extra 60 to the right of the longest bar hold the count written after it, making the
    // drawing 24 + 260 + 60 = 344 wide. The viewBox repeats the same size, so one unit is one
    // pixel.
    out << "<svg class=\"marks\" role=\"img\" aria-label=\"" << html_text(tr("Marks"))
        << "\" width=\"" << CHART_LEFT + BAR_WIDTH + 60 << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << CHART_LEFT + BAR_WIDTH + 60 << ' ' << height << "\">\n";
    // Mark 5 comes first, at y = 0, and each lower mark sits one bar and a gap of 6 further down,
    // so mark 1 is at y = 96 in a chart 120 high.
    for (int mark = 5; mark >= 1; --mark) {
        const std::uint64_t count = tally.marks[static_cast<std::size_t>(mark - 1)];
        const int y = (5 - mark) * (BAR_HEIGHT + 6);
        // Multiplies before dividing, as a whole-number count / most would be 0 for all but the
        // largest. With a largest count of 12, a count of 3 gives 3 * 260 / 12 = 65. A very small
        // share may round down to no bar, but its count is still written beside it.
        const auto width = static_cast<int>(count * BAR_WIDTH / most);
        out << "<text x=\"4\" y=\"" << y + BAR_HEIGHT - 4 << "\">" << mark << "</text>"
            << "<rect class=\"bar\" data-mark=\"" << mark << "\" data-count=\"" << count
            << "\" x=\"" << CHART_LEFT << "\" y=\"" << y << "\" width=\"" << width << "\" height=\""
            << BAR_HEIGHT << "\"></rect>"
            << "<text x=\"" << CHART_LEFT + width + 6 << "\" y=\"" << y + BAR_HEIGHT - 4 << "\">"
            << count << "</text>\n";
    }
    out << "</svg>\n</div>\n</div>\n";
}

namespace {

void write_pupils(const ReportBook& book, const ReportedClass& group, PageText& out) {
    out << "<div>\n<h3>" << html_text(tr("Pupils")) << "</h3>\n<table class=\"pupils\">\n"
        << "<thead><tr>" << heading(tr("Name")) << heading(tr("Passes"), true)
        << heading(tr("Best mark"), true) << heading(tr("Last mark"), true)
        << heading(tr("Answered wrong over the term")) << "</tr></thead>\n<tbody>\n";
    for (const PupilLine& line : book.pupil_lines(group)) {
        // The name takes two steps: the line holds an index into book.pupils, and that entry holds
        // an index into book.names.
        out << "<tr><td>" << html_text(book.names[book.pupils[line.pupil].name]) << "</td>"
            << number_cell(line.passes) << number_cell(static_cast<std::uint64_t>(line.best))
            << number_cell(static_cast<std::uint64_t>(line.last)) << "<td class=\"wrong\">"
            << html_text(wrong_over_term(line)) << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n</div>\n";
}

}  // namespace

// Each index is used unchecked on both ELEMENT_QUESTIONS and tally.wrong, so the caller must pass
// only valid table indexes. Rows come in the order given, which lets a caller pass a ranked or
// shortened list.
void write_elements(const ReportTally& tally, const std::vector<int>& indexes, PageText& out) {
    out << "<div>\n<h3>" << html_text(tr("How often each element was answered wrong"))
        << "</h3>\n<table class=\"elements\">\n<thead><tr>" << heading(tr("Symbol"))
        << heading(tr("Element")) << heading(tr("Wrong"), true)
        << heading(tr("Of the passes"), true) << "</tr></thead>\n<tbody>\n";
    for (const int index : indexes) {
        const auto i = static_cast<std::size_t>(index);
        const std::string symbol(ELEMENT_QUESTIONS[i].symbol.bytes());
        out << "<tr data-symbol=\"" << symbol << "\"><td>" << symbol << "</td><td>"
            << html_text(element_name_utf8(index)) << "</td>" << number_cell(tally.wrong[i])
            << "<td class=\"number\">" << html_text(percent_text(tally.wrong[i], tally.passes))
            << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n</div>\n";
}

namespace {

void write_comparison(const ReportBook& book, PageText& out) {
    out << "<section class=\"comparison\">\n<h2>" << html_text(tr("The classes compared"))
        << "</h2>\n<table class=\"comparison\">\n<thead><tr>" << heading(tr("Class"))
        << heading(tr("Passes"), true) << heading(tr("Average mark"), true)
        << "</tr></thead>\n<tbody>\n";
    for (const ReportedClass& group : book.groups) {
        // The group without a class shows as a dash, and a group without passes has its missing
        // average written as zero, so that every row keeps its three cells.
        out << "<tr><td>" << html_text(group.label.empty() ? "-" : group.label) << "</td>"
            << number_cell(group.tally.passes) << "<td class=\"number\">"
            << html_text(decimal_text(group.tally.average().value_or(0))) << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::string_view report_page_style() {
    return REPORT_STYLE;
}

// terminal_safe runs first, on the raw bytes, and the references are added afterwards to what it
// returns. Quotes are replaced too, because the result is also placed inside attribute values such
// as data-class. The function must run once per text: a second run would escape the ampersands of
// its own references.
std::string html_text(std::string_view bytes) {
    std::string out;
    for (const char c : terminal_safe(bytes)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void write_report_content(const ReportBook& book, const ReportRequest& request, PageText& out) {
    std::string files;
    for (const auto& file : request.results_files) {
        // A folder given as "gepek/" is named "gepek".
        const auto name = file.has_filename() ? file.filename() : file.parent_path().filename();
        // Only the last part of each path is shown, not the folders leading to it.
        files += (files.empty() ? "" : ", ") + name.string();
    }
    // Collects the parts of the source line as plain text; they are joined with a dot between them
    // and escaped together below. A part that does not apply is not added, and with no parts the
    // whole line is left out.
    std::vector<std::string> what;
    if (!files.empty()) {
        what.push_back(tr_n_fill("File: {file}", "Files: {file}", request.results_files.size(),
                                 {{"file", files}}));
    }
    if (request.filter.class_name) {
        what.push_back(tr_fill("class {class}", {{"class", *request.filter.class_name}}));
    }
    if (book.twice > 0) {
        what.push_back(tr_n_fill("{count} pass was found twice and is counted once.",
                                 "{count} passes were found twice and are counted once.",
                                 book.twice, {{"count", std::to_string(book.twice)}}));
    }
    if (book.voided > 0) {
        what.push_back(tr_n_fill("{count} pass was voided by the teacher and is left out.",
                                 "{count} passes were voided by the teacher and are left out.",
                                 book.voided, {{"count", std::to_string(book.voided)}}));
    }
    out << "<h1>" << html_text(tr("ZUMPLEK results")) << "</h1>\n";
    if (const auto period = period_text(request.filter)) {
        out << "<p class=\"period\">" << html_text(*period) << "</p>\n";
    }
    if (!what.empty()) {
        std::string line;
        for (const std::string& part : what) line += (line.empty() ? "" : " · ") + part;
        out << "<p class=\"source\">" << html_text(line) << "</p>\n";
    }
    // The indexes 0, 1, 2 and so on, so that each class lists the whole table in its own order,
    // elements without a wrong answer included.
    std::vector<int> every_element(ELEMENT_QUESTIONS.size());
    for (std::size_t i = 0; i < every_element.size(); ++i) every_element[i] = static_cast<int>(i);
    // A book without groups still gets one section, with the chart of the overall tally, so the
    // page is not left with a bare heading.
    if (book.groups.empty()) {
        out << "<section class=\"class\">\n";
        write_marks(book.all, out);
        out << "</section>\n";
    }
    for (const ReportedClass& group : book.groups) {
        out << "<section class=\"class\" data-class=\"" << html_text(group.label) << "\">\n<h2>"
            << html_text(class_heading(group.label)) << "</h2>\n";
        write_marks(group.tally, out);
        write_passes(book, group, out);
        out << "<div class=\"lists\">\n";
        write_pupils(book, group, out);
        write_elements(group.tally, every_element, out);
        out << "</div>\n</section>\n";
    }
    if (book.groups.size() > 1) write_comparison(book, out);
}

std::optional<std::string> period_text(const ReportFilter& filter) {
    if (!filter.since && !filter.until) return std::nullopt;
    const auto day = [](const std::optional<std::string>& iso) {
        return iso ? shown_day(*iso) : std::string();
    };
    // TRANSLATORS: the days a report covers, as its page's heading says; an open end is left
    // empty ("Period: 2026-12-01 –").
    std::string text = tr_fill("Period: {from} – {until}",
                               {{"from", day(filter.since)}, {"until", day(filter.until)}});
    // The blanks beside an open end go with it.
    std::string period;
    for (const char c : text) {
        // A blank is kept only after something that is not a blank, which drops leading blanks and
        // shortens runs: with no first day, "Period:  – 2026-12-23" becomes "Period: –
        // 2026-12-23". The blank left behind by a missing last day is removed after the loop.
        if (c != ' ' || (!period.empty() && period.back() != ' ')) period += c;
    }
    while (!period.empty() && period.back() == ' ') period.pop_back();
    return period;
}

// A browser compares these hashes with the exact bytes between the tags, so each constant must
// belong to the style or script as it is written out. Even a line break added inside the style or
// script element would make the browser refuse it.
std::string report_page_policy() {
    return "default-src 'none'; style-src " + std::string(REPORT_STYLE_HASH) + "; script-src " +
           std::string(REPORT_SCRIPT_HASH) + "; base-uri 'none'; form-action 'none'";
}

void write_report_page(const ReportBook& book, const ReportRequest& request, std::ostream& out) {
    PageText page([&](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    // Only the page's own style and script, by their hashes: nothing else runs or loads.
    page << "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << report_page_policy()
         << "\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>" << html_text(tr("ZUMPLEK results")) << "</title>\n"
         << "<style>" << REPORT_STYLE << "</style>\n</head>\n<body class=\"report\">\n";
    write_report_content(book, request, page);
    // The script stands after the content, so the tables are already in the document when it runs.
    page << "<script>" << REPORT_SCRIPT << "</script>\n</body>\n</html>\n";
    // The order matters: this moves the buffered tail into the stream, and only then can the
    // stream's own flush pass it on.
    page.flush();
    out.flush();
}

// Nothing is handed on when the buffer is empty, so a repeated call does no harm. The receiver
// gets a view of the buffer that is valid only during the call, as the buffer is cleared right
// after.
void PageText::flush() {
    if (!buffer_.empty()) write_(buffer_);
    buffer_.clear();
}

PageText& PageText::operator<<(std::string_view text) {
    buffer_ += text;
    // The text is appended whole before the size is checked, so a piece can exceed the limit but
    // never ends inside one appended text: 65000 bytes waiting and 1000 more go out as one piece
    // of 66000.
    if (buffer_.size() >= PIECE) flush();
    return *this;
}

}  // namespace zumplek
