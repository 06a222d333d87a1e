// The results file's rows, written and read back. Promises checked:
//  - a row the program writes, for any name and class and any facts of a pass, ends with CRLF,
//    reads back as one whole row, and is a pass with exactly those facts (the name and the
//    class byte for byte, once the formula guard is taken off, a line feed kept as a blank);
//    no cell begins as a formula;
//  - that row torn at any byte in the file (a power cut), the writer's next row is read back
//    whole after it: a torn row, inside a quoted cell too, hides no row after it;
//  - any bytes read as a results file, split into pieces anywhere, give the same rows as read
//    whole, one row for each line that is not blank; a row taken as a pass has every number in
//    range and its symbols in the table;
//  - what the report shows of any text is valid UTF-8 with nothing a terminal acts on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/results/results_file.hpp"
#include "app/results/row_format.hpp"
#include "fuzz_check.hpp"
#include "quiz/element_questions.hpp"
#include "text/terminal_text.hpp"
#include "text/utf8.hpp"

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
    // Up to `most` bytes, the count given by the first byte.
    std::string bytes(std::size_t most) {
        const std::size_t length = byte() % (most + 1);
        std::string taken;
        for (std::size_t i = 0; i < length && !data_.empty(); ++i)
            taken += static_cast<char>(byte());
        return taken;
    }
    std::string_view rest() const { return data_; }

private:
    std::string_view data_;
};

bool begins_as_formula(const std::string& cell) {
    if (cell.empty()) return false;
    const char c = cell.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

void check_terminal_safe(std::string_view bytes) {
    const std::string shown = terminal_safe(bytes);
    for (std::size_t at = 0; at < shown.size();) {
        const Utf8Step step = utf8_step(shown, at);
        check(step.valid, "what the report shows is valid UTF-8");
        const char32_t c = step.character;
        check(c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !(c >= 0x202A && c <= 0x202E) &&
                  !(c >= 0x2066 && c <= 0x2069) && c != 0x200E && c != 0x200F && c != 0x061C,
              "what the report shows holds no control character");
        at += step.length;
    }
}

// A results file of this process's own, in a folder made once (on a memory file system where
// there is one, as the writer syncs every row).
const std::filesystem::path& torn_file() {
    // Never destroyed, so that the folder can still be removed when the process exits.
    static const auto* const file = [] {
        std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        folder += "/fuzz_results_file-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) fuzz::broken("a folder for the results file");
        std::atexit([] { std::filesystem::remove_all(torn_file().parent_path()); });
        return new std::filesystem::path(std::filesystem::path(folder) / "r.csv");
    }();
    return *file;
}

std::string file_text(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// `row` written, cut at `cut` bytes into it, and written again by the program.
void torn_then_written(const std::string& row, std::size_t cut, const std::string& name) {
    const std::filesystem::path& file = torn_file();
    std::filesystem::remove(file);
    check(!append_results_row(file, row), "a row is written into a new file");
    const std::string whole = file_text(file);
    check(whole == std::string(RESULTS_HEADER) + row, "a new file holds the header and the row");
    std::filesystem::resize_file(file, RESULTS_HEADER.size() + cut);
    check(!append_results_row(file, row), "a row is written after a torn one");
    const std::vector<CsvRow> rows = parse_csv(file_text(file));
    check(rows.size() == (cut == 0 ? 2U : 3U), "the torn row is one row, the next row another");
    check(is_results_header(rows[0]), "the header stays the first row");
    const auto read = pass_of(rows.back());
    check(std::holds_alternative<ReportedPass>(read) && std::get<ReportedPass>(read).name == name,
          "the row after a torn one is read back whole");
}

void written_rows(Input& in) {
    PassRecord pass;
    const std::string name = in.bytes(255);
    const std::string class_label = in.bytes(16);
    pass.error_count = in.byte() % 31;
    const unsigned seconds = in.byte() * 61U;
    pass.time_shown = Text::from_bytes(std::string{
        static_cast<char>('0' + seconds / 36000 % 10), static_cast<char>('0' + seconds / 3600 % 10),
        ':', static_cast<char>('0' + seconds / 600 % 6), static_cast<char>('0' + seconds / 60 % 10),
        ':', static_cast<char>('0' + seconds % 60 / 10), static_cast<char>('0' + seconds % 10)});
    pass.mark = 1 + in.byte() % 5;
    pass.answered_count = in.byte() % 31;
    pass.time_up = in.byte() % 2 ? TimeUp::yes : TimeUp::no;
    std::uint32_t wrong = 0;
    for (int i = 0; i < QUESTION_COUNT; ++i) {
        if (in.byte() % 4 == 0) {
            wrong |= 1U << i;
            pass.wrong_symbols.push_back(ELEMENT_QUESTIONS[static_cast<std::size_t>(i)].symbol);
        }
    }

    const std::string row = csv_row("2026-12-23T09:41:05", name, pass, class_label);
    check(row.size() >= 2 && row.substr(row.size() - 2) == "\r\n", "a row ends with CRLF");
    const std::vector<CsvRow> rows = parse_csv(row);
    check(rows.size() == 1 && rows[0].complete && rows[0].line_end && rows[0].well_formed,
          "a row reads back as one whole row");
    const std::vector<std::string>& cells = rows[0].cells;
    check(cells.size() == 9, "a row has the header's nine cells");
    for (const std::string& cell : cells) check(!begins_as_formula(cell), "no cell is a formula");
    const auto read = pass_of(rows[0]);
    check(std::holds_alternative<ReportedPass>(read), "a row the program writes is a pass");
    const ReportedPass& back = std::get<ReportedPass>(read);
    // No typed name holds a line feed; one given anyway is kept as a blank, so a row is a line.
    const auto one_line = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    check(back.name == one_line(name), "the name comes back exactly");
    check(back.class_name == one_line(class_label), "the class comes back exactly");
    check(back.time_shown == pass.time_shown.bytes(), "the time comes back exactly");
    check(back.error_count == pass.error_count && back.mark == pass.mark && back.wrong == wrong,
          "the facts come back exactly");
    check_terminal_safe(name);

    const std::size_t cut = (in.byte() | (static_cast<std::size_t>(in.byte()) << 8)) % row.size();
    torn_then_written(row, cut, std::string(back.name));
}

// Any bytes as a results file: the rows of pieces are the rows of the whole.
void any_file(Input& in) {
    const std::size_t piece = 1 + in.byte() % 7;
    const std::string_view text = in.rest();
    std::vector<std::string> whole;
    CsvReader one([&](const CsvRow& row) {
        std::string shown = std::to_string(row.line) + (row.complete ? "c" : "") +
                            (row.line_end ? "e" : "") + (row.well_formed ? "w" : "") +
                            (row.too_long ? "l" : "") + std::to_string(row.cell_count);
        for (const std::string& cell : row.cells) shown += "|" + cell;
        whole.push_back(shown);
        const auto read = pass_of(row);
        if (const auto* pass = std::get_if<ReportedPass>(&read)) {
            check(pass->error_count >= 0 && pass->error_count <= QUESTION_COUNT &&
                      pass->mark >= 1 && pass->mark <= 5 && pass->wrong < (1U << QUESTION_COUNT),
                  "a pass has its numbers in range");
            check(row.line_end && row.complete && row.well_formed, "a pass is a whole row");
            check_terminal_safe(pass->name);
        }
        return true;
    });
    one.feed(text);
    one.finish();
    std::size_t lines = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line != "\r") ++lines;
        begin = end + 1;
    }
    check(whole.size() == lines, "one row for each line that is not blank");
    std::size_t at = 0;
    CsvReader pieces([&](const CsvRow& row) {
        std::string shown = std::to_string(row.line) + (row.complete ? "c" : "") +
                            (row.line_end ? "e" : "") + (row.well_formed ? "w" : "") +
                            (row.too_long ? "l" : "") + std::to_string(row.cell_count);
        for (const std::string& cell : row.cells) shown += "|" + cell;
        check(at < whole.size() && whole[at] == shown, "pieces give the rows of the whole");
        ++at;
        return true;
    });
    for (std::size_t i = 0; i < text.size(); i += piece) pieces.feed(text.substr(i, piece));
    pieces.finish();
    check(at == whole.size(), "pieces give as many rows as the whole");
    check_terminal_safe(text);
}

}  // namespace
}  // namespace zumplek

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumplek;
    Input in(std::string_view(reinterpret_cast<const char*>(data), size));
    if (in.byte() % 2 == 0) {
        written_rows(in);
    } else {
        any_file(in);
    }
    return 0;
}
