/*
 * Writes passes and void marks as CSV rows and reads such rows back, refusing what does not fit
 * the format. On the way out csv_row() and void_mark_row() send each cell through csv_cell(),
 * which guards and quotes it. On the way back pass_of() and void_mark_of() take a row already
 * split into cells, check it as a whole first and then cell by cell, and take the guard off the
 * free texts. Both directions rely on one column order, so a change to a column has to be made on
 * both sides.
 */
#include "app/results/row_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "quiz/element_questions.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::string_view CRLF = "\r\n";
constexpr std::size_t COLUMNS_WITHOUT_CLASS = 8;
constexpr std::size_t COLUMNS_WITH_CLASS = 9;
// Same order as the cells in csv_row(). The class column has to stay last, because a header
// without it is compared with the first eight names.
constexpr std::string_view COLUMN_NAMES[COLUMNS_WITH_CLASS] = {
    "date_time", "name", "errors", "time", "mark", "answered", "time_up", "wrong_symbols", "class"};
// Marks count down from 5, so LAST_MARK is the lower bound in a range check.
constexpr int FIRST_MARK = 5;
constexpr int LAST_MARK = 1;

// Whole number from min to max, or nothing.
std::optional<int> whole_number(std::string_view cell, int min, int max) {
    int value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // from_chars() stops at the first byte that is no digit, so the end is compared too: "12x"
    // reads as 12 but is refused. A number too large for int comes back as an error.
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size()) return {};
    if (value < min || value > max) return std::nullopt;
    return value;
}

// `text` holds digits where `pattern` has 'd' and the same byte elsewhere.
bool has_shape(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// Checks neither digits nor length, so has_shape() must have passed first. For "09" the value goes
// 0, then 0 * 10 + 9 = 9.
int number_at(std::string_view text, std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

bool is_date_time(std::string_view cell) {
    // The shape fixes where each part stands: in "2026-12-23T09:41:05" the month is at 5, the day
    // at 8 and the hour at 11.
    if (!has_shape(cell, "dddd-dd-ddTdd:dd:dd")) return false;
    const int month = number_at(cell, 5, 2);
    const int day = number_at(cell, 8, 2);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number_at(cell, 11, 2) <= 23 &&
           number_at(cell, 14, 2) <= 59 && number_at(cell, 17, 2) <= 59;
}

// The clock counts on to 99:59:59.
bool is_clock_text(std::string_view cell) {
    return has_shape(cell, "dd:dd:dd") && number_at(cell, 3, 2) <= 59 &&
           number_at(cell, 6, 2) <= 59;
}

// The wrong symbols, blank-separated, each a symbol of the table and none twice.
std::optional<std::uint32_t> wrong_symbols(std::string_view cell) {
    std::uint32_t wrong = 0;
    std::size_t at = 0;
    while (at < cell.size()) {
        const std::size_t start = cell.find_first_not_of(' ', at);
        // Only blanks are left. A cell that is empty or all blanks therefore gives 0, a valid
        // "none wrong", which is not the same as nothing.
        if (start == std::string_view::npos) break;
        // No blank follows the last symbol; find() then gives npos, and min() brings it back to
        // the end of the cell.
        const std::size_t end = std::min(cell.find(' ', start), cell.size());
        const int index = symbol_index(cell.substr(start, end - start));
        // The bit doubles as the check for repeats. Indices 0 and 3 make 1 | 8 = 9; a second
        // symbol of index 3 finds 9 & 8 set and the cell is refused. Each index must stay below 32
        // to have a bit.
        if (index < 0 || (wrong & (1U << index)) != 0) return std::nullopt;
        wrong |= 1U << index;
        at = end;
    }
    return wrong;
}

}  // namespace

// Guard quotes in front are looked past so that a typed '=1 survives the round trip: it is written
// as ''=1, and unguarded_view() takes one quote off again.
bool needs_formula_guard(std::string_view cell) {
    while (!cell.empty() && cell.front() == FORMULA_GUARD) cell.remove_prefix(1);
    if (cell.empty()) return false;
    const char first = cell.front();
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
           first == '\r';
}

std::string csv_cell(std::string_view utf8_cell) {
    // One row is one line: a line feed (which no typed name holds) is kept as a blank.
    std::string cell(utf8_cell);
    // Done before the guard is decided, so that the decision is about the text that is really
    // written.
    std::replace(cell.begin(), cell.end(), '\n', ' ');
    const bool guarded = needs_formula_guard(cell);
    const std::string content = guarded ? FORMULA_GUARD + cell : cell;
    if (!guarded && content.find_first_of(",\"\r") == std::string::npos) return content;
    std::string quoted = "\"";
    for (const char c : content) {
        // A quote inside the cell is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csv_row(std::string_view date_time, std::string_view utf8_name, const PassRecord& pass,
                    std::string_view class_label) {
    std::string wrong;
    for (const Text& symbol : pass.wrong_symbols) {
        if (!wrong.empty()) wrong += ' ';
        wrong += symbol.to_utf8();
    }
    const std::string cells[] = {
        std::string(date_time),
        std::string(utf8_name),
        std::to_string(pass.error_count),
        pass.time_shown.to_utf8(),
        std::to_string(pass.mark),
        std::to_string(pass.answered_count),
        std::string(pass.time_up == TimeUp::yes ? TIME_UP_YES : TIME_UP_NO),
        wrong,
        std::string(class_label),
    };
    std::string row;
    for (const std::string& cell : cells) {
        // An empty row means that this is the first cell, so date_time must not be empty, or the
        // comma after it would be left out.
        if (!row.empty()) row += ',';
        row += csv_cell(cell);
    }
    return row + std::string(CRLF);
}

std::string recorded_name(const PassRecord& pass) {
    return pass.student_name;  // as typed, in UTF-8; the screen form never goes to the record
}

std::string local_date_time(std::time_t moment) {
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr) return "0000-00-00T00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool is_results_header(const CsvRow& row) {
    // Unlike pass_of() and void_mark_of(), this does not ask for a line end.
    if (!row.complete || !row.well_formed || row.too_long) return false;
    if (row.cells.size() != COLUMNS_WITHOUT_CLASS && row.cells.size() != COLUMNS_WITH_CLASS) {
        return false;
    }
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        std::string_view cell = row.cells[i];
        // The header alone, cut off between the CR and the LF of its line end.
        if (!row.line_end && i + 1 == row.cells.size() && cell.ends_with('\r')) {
            cell.remove_suffix(1);
        }
        if (cell != COLUMN_NAMES[i]) return false;
    }
    return true;
}

// The quote goes only if what follows it needs a guard: '=1 becomes =1, while 'tis keeps its quote
// because "tis" needs none.
std::string_view unguarded_view(std::string_view cell) {
    if (!cell.empty() && cell.front() == FORMULA_GUARD && needs_formula_guard(cell.substr(1))) {
        cell.remove_prefix(1);
    }
    return cell;
}

std::string unguarded(std::string_view cell) {
    return std::string(unguarded_view(cell));
}

// A symbol of one or two letters as one number, for a quick look-up.
constexpr unsigned symbol_code(std::string_view symbol) {
    // The first byte is the low one: "Na" is 0x4E | 0x61 << 8 = 0x614E. The casts to unsigned char
    // keep bytes from 0x80 up from turning negative and giving an index outside the table. The
    // symbol must not be empty.
    return static_cast<unsigned char>(symbol[0]) |
           (symbol.size() > 1 ? static_cast<unsigned>(static_cast<unsigned char>(symbol[1])) << 8
                              : 0U);
}

int symbol_index(std::string_view symbol) {
    // symbol_code() reads two bytes at most, so a longer text would be found under its first two
    // letters if it were let through.
    if (symbol.empty() || symbol.size() > 2) return -1;  // every symbol has one or two letters
    // Every one- or two-byte code to its index, made once: 64 KiB, constant afterwards.
    static const std::vector<std::int8_t> index_of = [] {
        // -1 stands for a code that no symbol has. An entry of one byte holds indices up to 127.
        std::vector<std::int8_t> table(1U << 16, -1);
        for (std::size_t i = 0; i < ELEMENT_QUESTIONS.size(); ++i) {
            table[symbol_code(ELEMENT_QUESTIONS[i].symbol.bytes())] = static_cast<std::int8_t>(i);
        }
        return table;
    }();
    return index_of[symbol_code(symbol)];
}

std::string void_mark_row(std::string_view date_time, std::string_view utf8_name,
                          std::string_view class_label) {
    // VOID_MARK is cell 6, where void_mark_of() looks for it. Commas are placed by index below, so
    // the empty cells keep their columns.
    const std::string_view cells[] = {date_time, utf8_name, "", "",         "",
                                      "",        VOID_MARK, "", class_label};
    std::string row = csv_cell(cells[0]);
    for (std::size_t i = 1; i < std::size(cells); ++i) row += ',' + csv_cell(cells[i]);
    return row + "\r\n";
}

std::optional<VoidMark> void_mark_of(const CsvRow& row) {
    if (!row.complete || !row.line_end || !row.well_formed || row.too_long) return std::nullopt;
    // The count comes before the cells are read, since cells[6] must exist.
    if (row.cell_count != COLUMNS_WITHOUT_CLASS && row.cell_count != COLUMNS_WITH_CLASS) {
        return std::nullopt;
    }
    if (row.cells[6] != VOID_MARK || !is_date_time(row.cells[0])) return std::nullopt;
    return VoidMark{row.cells[0], unguarded_view(row.cells[1])};
}

std::variant<ReportedPass, std::string> pass_of(const CsvRow& row, std::size_t header_columns) {
    using Why = std::string;
    // The first check that fails names the cause, so faults of the whole row come before those of
    // its cells.
    if (!row.complete) return Why(tr("a quoted cell of this row is not closed (it was cut off)"));
    if (!row.line_end) return Why(tr("the row has no line end (it was cut off)"));
    if (!row.well_formed) return Why(tr("a cell has a quote where none may stand"));
    if (row.too_long) return Why(tr("the row is too long"));
    if (row.cell_count != COLUMNS_WITHOUT_CLASS && row.cell_count != COLUMNS_WITH_CLASS) {
        return tr_fill("expected {expected} cells, found {found}",
                       {{"expected", std::to_string(header_columns)},
                        {"found", std::to_string(row.cell_count)}});
    }
    const auto& cells = row.cells;
    ReportedPass pass;
    if (!is_date_time(cells[0])) return Why(tr("the date and time are not well formed"));
    pass.date_time = cells[0];
    pass.name = unguarded_view(cells[1]);
    // A void mark ends here, as its error cell is empty; only void_mark_of() recognises one.
    const auto errors = whole_number(cells[2], 0, QUESTION_COUNT);
    if (!errors) return Why(tr("the error count is not a number from 0 to 30"));
    pass.error_count = *errors;
    if (!is_clock_text(cells[3])) return Why(tr("the time is not well formed"));
    pass.time_shown = cells[3];
    const auto mark = whole_number(cells[4], LAST_MARK, FIRST_MARK);
    if (!mark) return Why(tr("the mark is not a number from 1 to 5"));
    pass.mark = *mark;
    // Checked for its range but not kept: ReportedPass has no field for it.
    if (!whole_number(cells[5], 0, QUESTION_COUNT)) {
        return Why(tr("the count of answered questions is not a number from 0 to 30"));
    }
    if (cells[6] != TIME_UP_YES && cells[6] != TIME_UP_NO) {
        return Why(tr("the time_up cell is neither yes nor no"));
    }
    const auto wrong = wrong_symbols(cells[7]);
    if (!wrong) return Why(tr("the wrong symbols are not symbols of the question table"));
    pass.wrong = *wrong;
    if (cells.size() == COLUMNS_WITH_CLASS) pass.class_name = unguarded_view(cells[8]);
    return pass;
}

}  // namespace zumplek
