#include "app/report/report_page.hpp"

#include <algorithm>
#include <string>

#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr const char* STYLE = R"(
:root { font-family: "DejaVu Sans", Arial, sans-serif; color: #111; }
body { margin: 1.5em; }
h1 { font-size: 1.4em; margin: 0 0 .3em; }
h2 { font-size: 1.1em; margin: .8em 0 .3em; }
.source { color: #444; margin: 0 0 .8em; }
.layout { display: flex; flex-direction: column; }
.summary { order: 1; display: flex; flex-wrap: wrap; gap: 0 3em; margin-bottom: 1em; }
.passes { order: 2; }
table { border-collapse: collapse; }
th, td { padding: .15em .6em; border-bottom: 1px solid #ccc; text-align: left; }
td.number, th.number { text-align: right; }
th button { font: inherit; font-weight: bold; border: 0; background: none; padding: 0;
            cursor: pointer; text-decoration: underline dotted; }
th[aria-sort=ascending] button::after { content: " ▲"; }
th[aria-sort=descending] button::after { content: " ▼"; }
svg text { font-size: 12px; }
.bar { fill: #3465a4; }
.average { font-weight: bold; }
@page { size: A4 portrait; margin: 12mm; }
@media print {
  body { margin: 0; font-size: 8.5pt; }
  th button { text-decoration: none; }
  th[aria-sort] button::after { content: ""; }
  th, td { padding: .05em .5em; }
  tr { break-inside: avoid; }
  tr.new-class { break-before: page; }
  .bar { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
}
)";

constexpr const char* SCRIPT = R"(
(function () {
  var table = document.getElementById('passes');
  var collator = new Intl.Collator('hu');
  var buttons = table.querySelectorAll('th button');
  buttons.forEach(function (button) {
    button.addEventListener('click', function () {
      var th = button.parentNode;
      var column = Number(button.dataset.column);
      var kind = button.dataset.kind;
      var direction = th.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
      table.querySelectorAll('th').forEach(function (other) { other.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', direction === 1 ? 'ascending' : 'descending');
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = a.cells[column].textContent, y = b.cells[column].textContent;
        var order = kind === 'number' ? Number(x) - Number(y)
                  : kind === 'name' ? collator.compare(x, y) : (x < y ? -1 : x > y ? 1 : 0);
        return direction * order;
      });
      rows.forEach(function (row) { row.classList.remove('new-class'); body.appendChild(row); });
    });
  });
  // In print, each class starts on a page of its own: the rows grouped by class, by date
  // within it. The page opens in that order too.
  function groupByClass() {
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = a.cells[0].textContent, y = b.cells[0].textContent;
      return collator.compare(a.cells[2].textContent, b.cells[2].textContent) ||
             (x < y ? -1 : x > y ? 1 : 0);
    });
    rows.forEach(function (row, i) {
      var starts = i > 0 && row.cells[2].textContent !== rows[i - 1].cells[2].textContent;
      row.classList.toggle('new-class', starts);
      body.appendChild(row);
    });
  }
  groupByClass();
  window.addEventListener('beforeprint', groupByClass);
})();
)";

constexpr int BAR_WIDTH = 260;  // the longest bar, in the chart's pixels
constexpr int BAR_HEIGHT = 18;
constexpr int CHART_LEFT = 24;

std::string sort_heading(const char* text, int column, const char* kind, bool number) {
    return std::string("<th") + (number ? " class=\"number\"" : "") +
           "><button type=\"button\" data-column=\"" + std::to_string(column) + "\" data-kind=\"" +
           kind + "\">" + html_text(text) + "</button></th>";
}

}  // namespace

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

ReportPage::ReportPage(std::ostream& out, const ReportRequest& request) : out_(out) {
    std::string what =
        tr_fill("File: {file}", {{"file", request.results_file.filename().string()}});
    if (request.filter.class_name) {
        what += " · " + tr_fill("class {class}", {{"class", *request.filter.class_name}});
    }
    if (request.filter.since)
        what += " · " + tr_fill("from {day}", {{"day", *request.filter.since}});
    if (request.filter.until)
        what += " · " + tr_fill("until {day}", {{"day", *request.filter.until}});
    out_ << "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>" << html_text(tr("ZUMPLEK results")) << "</title>\n"
         << "<style>" << STYLE << "</style>\n</head>\n<body>\n"
         << "<h1>" << html_text(tr("ZUMPLEK results")) << "</h1>\n"
         << "<p class=\"source\">" << html_text(what) << "</p>\n"
         << "<div class=\"layout\">\n<section class=\"passes\">\n<table id=\"passes\">\n"
         << "<thead><tr>" << sort_heading(tr("Date and time"), 0, "text", false)
         << sort_heading(tr("Name"), 1, "name", false) << "<th>" << html_text(tr("Class"))
         << "</th><th class=\"number\">" << html_text(tr("Errors")) << "</th><th>"
         << html_text(tr("Time")) << "</th>" << sort_heading(tr("Mark"), 5, "number", true)
         << "</tr></thead>\n<tbody>\n";
}

void ReportPage::pass(const ReportedPass& pass) {
    std::string row = "<tr><td>";
    row.append(pass.date_time).append("</td><td>");
    row += html_text(pass.name) + "</td><td>" + html_text(pass.class_name) +
           "</td><td class=\"number\">" + std::to_string(pass.error_count) + "</td><td>";
    row.append(pass.time_shown).append("</td><td class=\"number\">");
    row += std::to_string(pass.mark) + "</td></tr>\n";
    out_.write(row.data(), static_cast<std::streamsize>(row.size()));
}

void ReportPage::end(const ReportTally& tally) {
    out_ << "</tbody>\n</table>\n</section>\n<section class=\"summary\">\n<div>\n<h2>"
         << html_text(tr("Marks")) << "</h2>\n<p id=\"count\">"
         << html_text(tr_fill("Passes: {count}", {{"count", std::to_string(tally.passes)}}))
         << "</p>\n";
    if (const auto average = tally.average()) {
        out_ << "<p class=\"average\" id=\"average\">"
             << html_text(tr_fill("Average mark: {average}", {{"average", decimal_text(*average)}}))
             << "</p>\n";
    }
    const std::uint64_t most =
        std::max<std::uint64_t>(1, *std::max_element(tally.marks.begin(), tally.marks.end()));
    const int height = 5 * (BAR_HEIGHT + 6);
    out_ << "<svg id=\"marks\" role=\"img\" width=\"" << CHART_LEFT + BAR_WIDTH + 60
         << "\" height=\"" << height << "\" viewBox=\"0 0 " << CHART_LEFT + BAR_WIDTH + 60 << ' '
         << height << "\">\n";
    for (int mark = 5; mark >= 1; --mark) {
        const std::uint64_t count = tally.marks[static_cast<std::size_t>(mark - 1)];
        const int y = (5 - mark) * (BAR_HEIGHT + 6);
        const auto width = static_cast<int>(count * BAR_WIDTH / most);
        out_ << "<text x=\"4\" y=\"" << y + BAR_HEIGHT - 4 << "\">" << mark << "</text>"
             << "<rect class=\"bar\" data-mark=\"" << mark << "\" data-count=\"" << count
             << "\" x=\"" << CHART_LEFT << "\" y=\"" << y << "\" width=\"" << width
             << "\" height=\"" << BAR_HEIGHT << "\"></rect>"
             << "<text x=\"" << CHART_LEFT + width + 6 << "\" y=\"" << y + BAR_HEIGHT - 4 << "\">"
             << count << "</text>\n";
    }
    out_ << "</svg>\n</div>\n<div>\n<h2>" << html_text(tr("Answered wrong most often"))
         << "</h2>\n";
    const std::vector<int> top = tally.most_wrong(TOP_SYMBOLS);
    if (top.empty()) out_ << "<p>" << html_text(tr("none")) << "</p>\n";
    if (!top.empty()) out_ << "<ol id=\"wrong\">\n";
    for (const int index : top) {
        const std::string symbol(ELEMENT_QUESTIONS[static_cast<std::size_t>(index)].symbol.bytes());
        out_ << "<li data-symbol=\"" << symbol << "\">" << symbol << " – "
             << html_text(element_name_utf8(index)) << ": "
             << tally.wrong[static_cast<std::size_t>(index)] << "</li>\n";
    }
    if (!top.empty()) out_ << "</ol>\n";
    out_ << "</div>\n</section>\n</div>\n<script>" << SCRIPT << "</script>\n</body>\n</html>\n";
    out_.flush();
}

}  // namespace zumplek
