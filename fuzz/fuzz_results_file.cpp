// The results file's rows, for any name and any facts of a pass. Promises checked:
//  - the row ends with CRLF and reads back, by the CSV rules, as exactly one complete row of the
//    eight cells of the header;
//  - the name and the time come back exactly, once the formula guard is taken off;
//  - no cell begins with a character that makes a spreadsheet run it as a formula.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/results_file.hpp"
#include "app/results_report.hpp"
#include "fuzz_check.hpp"

namespace zumplek {
namespace {

using fuzz::check;

// Takes bytes from the front of the input; runs out into zeros.
class Input {
public:
    explicit Input(std::string_view data) : data_(data) {}
    std::uint8_t byte() {
        if (data_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(data_.front());
        data_.remove_prefix(1);
        return b;
    }
    // A text of up to `most` bytes, its length given by the first byte.
    Text text(std::size_t most) {
        const std::size_t length = byte() % (most + 1);
        std::string bytes;
        for (std::size_t i = 0; i < length && !data_.empty(); ++i)
            bytes += static_cast<char>(byte());
        return Text::from_bytes(bytes);
    }

private:
    std::string_view data_;
};

bool begins_as_formula(const std::string& cell) {
    if (cell.empty()) return false;
    const char c = cell.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

}  // namespace
}  // namespace zumplek

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumplek;
    Input in(std::string_view(reinterpret_cast<const char*>(data), size));
    PassRecord pass;
    pass.student_name = in.text(255).to_utf8();
    pass.error_count = in.byte() % 31;
    pass.time_shown = in.text(8);
    pass.mark = 1 + in.byte() % 5;
    pass.answered_count = in.byte() % 31;
    pass.time_up = in.byte() % 2 ? TimeUp::yes : TimeUp::no;
    for (int n = in.byte() % 8; n > 0; --n) pass.wrong_symbols.push_back(in.text(2));

    const std::string row = csv_row("2026-12-23T09:41:05", pass);
    check(row.size() >= 2 && row.substr(row.size() - 2) == "\r\n", "a row ends with CRLF");
    const std::vector<CsvRow> rows = parse_csv(row);
    check(rows.size() == 1 && rows[0].complete, "a row reads back as one complete row");
    const std::vector<std::string>& cells = rows[0].cells;
    check(cells.size() == 8, "a row has the header's eight cells");
    check(unguarded(cells[1]) == pass.student_name, "the name comes back exactly");
    check(unguarded(cells[3]) == pass.time_shown.to_utf8(), "the time comes back exactly");
    for (const std::string& cell : cells) check(!begins_as_formula(cell), "no cell is a formula");
    return 0;
}
