#include "app/results_report.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <variant>

#include "app/results_file.hpp"
#include "quiz/element_questions.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t COLUMN_COUNT = 8;
constexpr int TOP_SYMBOLS = 10;
constexpr int WIDEST_BAR = 50;
constexpr int FIRST_MARK = 5;
constexpr int LAST_MARK = 1;

// The header's cells, as csv_row writes them.
std::vector<std::string> header_cells() {
    const std::string_view header = RESULTS_HEADER;
    return parse_csv(header).front().cells;
}

// Whole number from min to max, or nothing.
std::optional<int> whole_number(std::string_view cell, int min, int max) {
    int value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::vector<std::string> split_blanks(std::string_view cell) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < cell.size()) {
        const std::size_t start = cell.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(cell.find(' ', start), cell.size());
        words.emplace_back(cell.substr(start, end - start));
        at = end;
    }
    return words;
}

// The pass of a row, or why the row is not one.
std::variant<ReportedPass, std::string> pass_of(const CsvRow& row) {
    if (!row.complete) return std::string(tr("the file ends inside a quoted cell of this row"));
    if (row.cells.size() != COLUMN_COUNT) {
        return tr_fill("expected {expected} cells, found {found}",
                       {{"expected", std::to_string(COLUMN_COUNT)},
                        {"found", std::to_string(row.cells.size())}});
    }
    std::vector<std::string> cells;
    for (const std::string& cell : row.cells) cells.push_back(unguarded(cell));
    ReportedPass pass;
    pass.date_time = cells[0];
    pass.name = cells[1];
    pass.time_shown = cells[3];
    const auto errors = whole_number(cells[2], 0, QUESTION_COUNT);
    if (!errors) return std::string(tr("the error count is not a number from 0 to 30"));
    const auto mark = whole_number(cells[4], LAST_MARK, FIRST_MARK);
    if (!mark) return std::string(tr("the mark is not a number from 1 to 5"));
    if (!whole_number(cells[5], 0, QUESTION_COUNT)) {
        return std::string(tr("the count of answered questions is not a number from 0 to 30"));
    }
    if (cells[6] != TIME_UP_YES && cells[6] != TIME_UP_NO) {
        return std::string(tr("the time_up cell is neither yes nor no"));
    }
    pass.error_count = *errors;
    pass.mark = *mark;
    pass.wrong_symbols = split_blanks(cells[7]);
    return pass;
}

// Control characters would act on the teacher's terminal; each shows as '?'.
std::string printable(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            out += '?';
            if (c1) ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// How many characters a UTF-8 text shows (one per code point).
std::size_t shown_width(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string padded(std::string_view utf8, std::size_t width) {
    return std::string(utf8) + std::string(width - std::min(width, shown_width(utf8)), ' ');
}

std::string right_aligned(std::string_view utf8, std::size_t width) {
    return std::string(width - std::min(width, shown_width(utf8)), ' ') + std::string(utf8);
}

// Each column is as wide as its heading in the teacher's language, or its widest cell.
void pass_lines(std::ostringstream& out, const std::vector<ReportedPass>& passes) {
    const std::string date_heading = tr("date and time");
    const std::string name_heading = tr("name");
    const std::string errors_heading = tr("errors");
    const std::string time_heading = tr("time");
    const std::string mark_heading = tr("mark");
    std::size_t name_width = shown_width(name_heading);
    for (const ReportedPass& pass : passes) {
        name_width = std::max(name_width, shown_width(printable(pass.name)));
    }
    std::size_t date_width = std::max<std::size_t>(19, shown_width(date_heading));
    for (const ReportedPass& pass : passes) {
        date_width = std::max(date_width, shown_width(printable(pass.date_time)));
    }
    const std::size_t errors_width = std::max<std::size_t>(2, shown_width(errors_heading));
    const std::size_t time_width = std::max<std::size_t>(8, shown_width(time_heading));
    const std::size_t mark_width = shown_width(mark_heading);
    out << padded(date_heading, date_width) << "  " << padded(name_heading, name_width) << "  "
        << right_aligned(errors_heading, errors_width) << "  " << padded(time_heading, time_width)
        << "  " << right_aligned(mark_heading, mark_width) << '\n';
    for (const ReportedPass& pass : passes) {
        out << padded(printable(pass.date_time), date_width) << "  "
            << padded(printable(pass.name), name_width) << "  "
            << right_aligned(std::to_string(pass.error_count), errors_width) << "  "
            << padded(printable(pass.time_shown), time_width) << "  "
            << right_aligned(std::to_string(pass.mark), mark_width) << '\n';
    }
}

void mark_chart(std::ostringstream& out, const std::vector<ReportedPass>& passes) {
    std::map<int, int> counts;
    for (const ReportedPass& pass : passes) ++counts[pass.mark];
    int most = 0;
    for (const auto& [mark, count] : counts) most = std::max(most, count);
    std::size_t count_width = std::to_string(most).size();
    out << tr("Marks") << '\n';
    for (int mark = FIRST_MARK; mark >= LAST_MARK; --mark) {
        const int count = counts[mark];
        // One # a pass; scaled down to WIDEST_BAR when a mark has more, every pass still shown.
        const int bar = most <= WIDEST_BAR ? count : (count * WIDEST_BAR + most - 1) / most;
        std::string line = "  " + std::to_string(mark) + "  " +
                           right_aligned(std::to_string(count), count_width) + "  " +
                           std::string(static_cast<std::size_t>(bar), '#');
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

void most_wrong(std::ostringstream& out, const std::vector<ReportedPass>& passes) {
    // Table order breaks ties; symbols the table does not have come after it, as first seen.
    std::vector<std::string> order;
    for (const ElementQuestion& question : ELEMENT_QUESTIONS) {
        order.push_back(question.symbol.to_utf8());
    }
    std::vector<int> counts(order.size(), 0);
    for (const ReportedPass& pass : passes) {
        for (const std::string& symbol : pass.wrong_symbols) {
            const auto found = std::find(order.begin(), order.end(), symbol);
            const auto at = static_cast<std::size_t>(found - order.begin());
            if (found == order.end()) {
                order.push_back(symbol);
                counts.push_back(0);
            }
            ++counts[at];
        }
    }
    std::vector<std::size_t> ranked;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (counts[i] > 0) ranked.push_back(i);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
    if (ranked.size() > TOP_SYMBOLS) ranked.resize(TOP_SYMBOLS);
    out << tr("Answered wrong most often") << '\n';
    if (ranked.empty()) out << "  " << tr("none") << '\n';
    std::size_t symbol_width = 2;
    for (const std::size_t i : ranked) {
        symbol_width = std::max(symbol_width, shown_width(printable(order[i])));
    }
    for (const std::size_t i : ranked) {
        out << "  " << padded(printable(order[i]), symbol_width) << "  " << counts[i] << '\n';
    }
}

}  // namespace

std::vector<CsvRow> parse_csv(std::string_view text) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string cell;
    bool quoted = false;
    bool row_started = false;  // anything of this row read, an empty cell before a comma too
    int line = 1;
    row.line = line;
    const auto end_row = [&] {
        if (row_started) {
            row.cells.push_back(std::move(cell));
            rows.push_back(std::move(row));
        }
        row = CsvRow{};
        cell.clear();
        row_started = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            row_started = true;
        } else if (c == ',') {
            row.cells.push_back(std::move(cell));
            cell.clear();
            row_started = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') {
                ++i;
                ++line;
            }
            end_row();
            row.line = line;
        } else {
            cell += c;
            row_started = true;
        }
    }
    if (quoted) row.complete = false;
    end_row();
    return rows;
}

std::string unguarded(std::string_view cell) {
    if (!cell.empty() && cell.front() == FORMULA_GUARD && needs_formula_guard(cell.substr(1))) {
        cell.remove_prefix(1);
    }
    return std::string(cell);
}

ResultsReading read_results(std::string_view content, const std::string& file_name) {
    ResultsReading reading;
    const std::vector<std::string> header = header_cells();
    for (const CsvRow& row : parse_csv(content)) {
        if (row.complete && row.cells == header) {
            reading.has_header = true;
            continue;
        }
        auto pass = pass_of(row);
        if (auto* why = std::get_if<std::string>(&pass)) {
            reading.warnings.push_back(
                file_name + ":" + std::to_string(row.line) + ": " +
                tr_fill("skipped, not a pass: {reason}", {{"reason", *why}}));
        } else {
            reading.passes.push_back(std::move(std::get<ReportedPass>(pass)));
        }
    }
    return reading;
}

std::string report_text(const std::vector<ReportedPass>& passes) {
    std::ostringstream out;
    out << tr_fill("Passes: {count}", {{"count", std::to_string(passes.size())}}) << "\n\n";
    if (!passes.empty()) {
        pass_lines(out, passes);
        out << '\n';
    }
    mark_chart(out, passes);
    out << '\n';
    most_wrong(out, passes);
    return out.str();
}

int run_report(const std::filesystem::path& file, std::ostream& out, std::ostream& errors) {
    const std::string name = file.string();
    const auto cannot_read = [&] {
        errors << "zumplek: "
               << tr_fill("{file}: cannot be read: {cause}",
                          {{"file", name}, {"cause", std::strerror(errno)}})
               << '\n';
        return 1;
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(name.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) return cannot_read();
    std::string content;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.get())) {
        content.append(buffer, got);
    }
    if (std::ferror(in.get())) return cannot_read();
    const ResultsReading reading = read_results(content, name);
    for (const std::string& warning : reading.warnings) errors << "zumplek: " << warning << '\n';
    if (!reading.has_header && reading.passes.empty() && !reading.warnings.empty()) {
        errors << "zumplek: " << tr_fill("{file}: not a results file of zumplek", {{"file", name}})
               << '\n';
        return 1;
    }
    out << report_text(reading.passes) << std::flush;
    return 0;
}

}  // namespace zumplek
