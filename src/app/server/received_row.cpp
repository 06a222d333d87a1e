/*
 * Decides whether text sent by a pupil's page may be taken as a pass id, a join code or a results
 * row. checked_row goes from the cheap tests of the whole text to the parsed cells, then builds
 * the row anew and compares. The first failed test ends the check with its reason, and a
 * ReceivedRow is filled only after the last one.
 */
#include "app/server/received_row.hpp"

#include <algorithm>

#include "app/results/csv_reader.hpp"
#include "app/results/row_format.hpp"
#include "text/translation.hpp"
#include "text/utf8.hpp"

namespace zumplek {
namespace {

// The count asked of the parser, of pass_of and of the rewriting loop, where cell 1 is the name
// and cell 8 the class.
constexpr std::size_t COLUMNS = 9;
// A row the program writes is well under this: the name is one screen line.
constexpr std::size_t MAX_ROW_BYTES = 4096;

}  // namespace

bool is_clean_utf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Step step = utf8_step(s, at);
        if (!step.valid) return false;
        const char32_t c = step.character;
        // Tested on the decoded character, not on bytes: U+00C0 is stored as C3 80 and is allowed,
        // though its second byte lies in the C1 range. Empty text passes.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
        at += step.length;
    }
    return true;
}

bool is_pass_id(std::string_view id) {
    // The ranges are spelled out so that the answer does not hang on the locale, as isalnum would.
    return id.size() >= 16 && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

bool is_join_code(std::string_view code) {
    return code.size() >= 4 && code.size() <= 12 && std::ranges::all_of(code, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

std::variant<ReceivedRow, std::string> checked_row(std::string_view csv) {
    if (csv.size() > MAX_ROW_BYTES) return std::string(tr("the row is too long"));
    if (!csv.ends_with("\r\n")) return std::string(tr("the row has no line end (it was cut off)"));
    const std::vector<CsvRow> rows = parse_csv(csv);
    if (rows.size() != 1) return std::string(tr("the text is not exactly one row"));
    const CsvRow& row = rows.front();
    if (row.cell_count != COLUMNS) {
        return tr_fill(
            "expected {expected} cells, found {found}",
            {{"expected", std::to_string(COLUMNS)}, {"found", std::to_string(row.cell_count)}});
    }
    auto pass = pass_of(row, COLUMNS);
    if (auto* why = std::get_if<std::string>(&pass)) return std::move(*why);
    const auto& reported = std::get<ReportedPass>(pass);
    if (!is_clean_utf8(reported.name) || !is_clean_utf8(reported.class_name)) {
        return std::string(tr("a cell is not UTF-8 text"));
    }
    if (reported.name.empty()) return std::string(tr("the name is empty"));
    // The writer's own form: the same cells written again give the same text, so nothing
    // the program would not write (a needless quote, a missing formula guard) is stored.
    std::string again;
    for (std::size_t i = 0; i < COLUMNS; ++i) {
        if (i > 0) again += ',';
        // Name and class are rewritten from their unguarded text, so csv_cell has to add any guard
        // itself. A cell sent as "Ann" in quotes comes back without them, and the comparison
        // fails.
        again += csv_cell(i == 1   ? std::string(reported.name)
                          : i == 8 ? std::string(reported.class_name)
                                   : row.cells[i]);
    }
    again += "\r\n";
    if (again != csv) return std::string(tr("the row is not written as the program writes it"));
    ReceivedRow out;
    // Everything is copied, so the result does not depend on the parsed row or on the caller's
    // buffer.
    out.csv = std::string(csv);
    out.date_time = std::string(reported.date_time);
    out.name = std::string(reported.name);
    out.errors = reported.error_count;
    out.time = std::string(reported.time_shown);
    out.mark = reported.mark;
    out.class_name = std::string(reported.class_name);
    return out;
}

}  // namespace zumplek
