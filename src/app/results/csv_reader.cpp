#include "app/results/csv_reader.hpp"

#include <algorithm>
#include <utility>

namespace zumplek {

namespace {

// The bytes that end a run of plain cell text: all four are below '-', so one comparison
// passes almost every byte of a name.
bool ends_plain_run(char c) {
    return static_cast<unsigned char>(c) <= ',' && (c == ',' || c == '"' || c == '\r' || c == '\n');
}

}  // namespace

CsvReader::CsvReader(RowHandler handler) : handler_(std::move(handler)) {}

void CsvReader::add_to_cell(std::string_view bytes) {
    if (cell_.size() + bytes.size() > MAX_CELL_BYTES) {
        row_.too_long = true;
        bytes = bytes.substr(0, MAX_CELL_BYTES - cell_.size());
    }
    cell_.append(bytes);
}

void CsvReader::end_cell() {
    // The cells of the last row keep their room, so a row of the usual size allocates nothing.
    const std::size_t at = row_.cell_count++;
    if (at < row_.cells.size()) {
        row_.cells[at].swap(cell_);  // the slot's old room goes on with the next cell
    } else if (at < MAX_CELLS) {
        row_.cells.push_back(cell_);
    } else {
        row_.too_long = true;
    }
    cell_.clear();
}

bool CsvReader::end_row(bool line_end) {
    state_ = State::cell_start;
    if (!row_started_) return true;
    end_cell();
    row_.cells.resize(std::min(row_.cell_count, MAX_CELLS));
    row_.line_end = line_end;
    const bool go_on = handler_(row_);
    row_.complete = row_.line_end = row_.well_formed = true;
    row_.too_long = false;
    row_.cell_count = 0;
    row_started_ = false;
    if (!go_on) stopped_ = true;
    return go_on;
}

bool CsvReader::feed(std::string_view text) {
    if (stopped_) return false;
    const auto start_row = [&] {
        if (!row_started_) {
            row_started_ = true;
            row_.line = line_;
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (state_) {
            case State::cr:
                // A carriage return ends the row only with the line feed after it.
                if (c == '\n') {
                    ++line_;
                    ++i;
                    if (!end_row(true)) return false;
                    continue;
                }
                start_row();
                add_to_cell("\r");
                if (cr_after_quote_) row_.well_formed = false;
                state_ = State::unquoted;
                continue;  // this byte again, in the cell
            case State::cell_start:
            case State::unquoted: {
                if (c == '"') {
                    start_row();
                    if (state_ == State::unquoted) row_.well_formed = false;
                    state_ = State::quoted;
                    ++i;
                    continue;
                }
                // The plain run of the cell, up to the next byte that means something.
                std::size_t end = i;
                while (end < text.size() && !ends_plain_run(text[end])) ++end;
                if (end > i) {
                    start_row();
                    add_to_cell(text.substr(i, end - i));
                    state_ = State::unquoted;
                    i = end;
                    continue;
                }
                break;
            }
            case State::quoted: {
                const std::size_t stop = std::min(text.find_first_of("\"\n", i), text.size());
                add_to_cell(text.substr(i, stop - i));
                i = stop;
                if (i == text.size()) continue;
                ++i;
                if (text[stop] == '"') {
                    state_ = State::quote_in_quoted;
                    continue;
                }
                // No row of ours holds a line end, so a quote still open at one is a row cut
                // off: it ends there and cannot swallow the rows after it.
                row_.complete = false;
                ++line_;
                if (!end_row(true)) return false;
                continue;
            }
            case State::quote_in_quoted:
                if (c == '"') {
                    add_to_cell("\"");
                    state_ = State::quoted;
                    ++i;
                    continue;
                }
                state_ = State::after_quoted;
                continue;  // this byte again, after the closed quote
            case State::after_quoted:
                break;
        }
        // A comma, a line end, or (after a closing quote) anything else.
        if (c == ',') {
            start_row();
            end_cell();
            state_ = State::cell_start;
        } else if (c == '\n') {
            ++line_;
            if (!end_row(true)) return false;
        } else if (c == '\r') {
            cr_after_quote_ = state_ == State::after_quoted;
            state_ = State::cr;
        } else {
            // Text after a closing quote: kept in the cell, but the cell is not well formed.
            row_.well_formed = false;
            add_to_cell(std::string_view(&text[i], 1));
            state_ = State::unquoted;
        }
        ++i;
    }
    return true;
}

bool CsvReader::finish() {
    if (stopped_) return false;
    if (state_ == State::cr) {
        add_to_cell("\r");
        if (cr_after_quote_) row_.well_formed = false;
    }
    if (state_ == State::quoted) row_.complete = false;
    return end_row(false);
}

std::vector<CsvRow> parse_csv(std::string_view text) {
    std::vector<CsvRow> rows;
    CsvReader reader([&](const CsvRow& row) {
        rows.push_back(row);
        return true;
    });
    reader.feed(text);
    reader.finish();
    return rows;
}

}  // namespace zumplek
