// RFC 4180 text read row by row as it arrives, in bounded memory: a row is handed on as soon
// as its line end is read, and no cell ever holds more than MAX_CELL_BYTES nor a row more
// than MAX_CELLS cells, whatever the text holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zumplek {

inline constexpr std::size_t MAX_CELL_BYTES = 64 * 1024;
inline constexpr std::size_t MAX_CELLS = 16;

// One row and the line it begins on (1-based).
struct CsvRow {
    std::uint64_t line = 0;
    std::vector<std::string> cells;  // at most MAX_CELLS; `cell_count` counts them all
    bool complete = true;     // false: its line (or the text) ends inside a quoted cell of this row
    bool line_end = true;     // false: the text ends in this row, before its line end
    bool well_formed = true;  // false: a quote inside an unquoted cell, or text after a closing one
    bool too_long = false;    // a cell longer than MAX_CELL_BYTES (kept cut) or too many cells
    std::size_t cell_count = 0;
};

// Cells in double quotes may hold commas, carriage returns and doubled quotes; rows end with CRLF
// or LF. One line is one row, so a row cut off anywhere, inside a quoted cell too, hides no
// row after it: a line feed inside quotes ends the row, which is then not complete. Blank lines
// give no row. Never fails: what is wrong is told in the row's flags.
class CsvReader {
public:
    // Called with every row; returns false to stop reading.
    using RowHandler = std::function<bool(const CsvRow&)>;
    explicit CsvReader(RowHandler handler);

    // Reads the next piece of the text; false once the handler asked to stop.
    bool feed(std::string_view bytes);
    // The text has ended: hands on its last row, if it has one without a line end.
    bool finish();

private:
    void add_to_cell(std::string_view bytes);
    void end_cell();
    bool end_row(bool line_end);

    RowHandler handler_;
    CsvRow row_;
    std::string cell_;
    enum class State {
        cell_start,
        unquoted,
        quoted,
        quote_in_quoted,
        after_quoted,
        cr
    } state_ = State::cell_start;
    bool row_started_ = false;
    bool cr_after_quote_ = false;  // the carriage return being looked at came after a closing quote
    std::uint64_t line_ = 1;
    bool stopped_ = false;
};

// The whole text's rows at once (for small texts and tests).
std::vector<CsvRow> parse_csv(std::string_view text);

}  // namespace zumplek
