// A result sent to the class server: its pass id, the lesson's join code and the pass's row in
// the results file's own form, checked as strictly as a report checks a row read from a file.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace zumplek {

// Pass ids are made by the pupil's page: 16 to 64 of the letters a-z, A-Z, the digits, "-"
// and "_".
bool is_pass_id(std::string_view id);

// A lesson's join code: 4 to 12 capital letters and digits.
bool is_join_code(std::string_view code);

// Whether `s` is valid UTF-8 without control characters (C0, DEL, C1).
bool is_clean_utf8(std::string_view s);

// A row that passed every check: one results row of nine cells ending with CRLF, its name valid
// UTF-8 with no control characters, as the program's own writer makes it.
struct ReceivedRow {
    std::string csv;  // the row as sent, ending with CRLF
    std::string date_time;
    std::string name;  // unguarded
    int errors = 0;
    std::string time;  // as the results screen shows it, "00:05:12"
    int mark = 0;
    std::string class_name;  // unguarded
};

// The row, or why it is refused (in the teacher's language).
std::variant<ReceivedRow, std::string> checked_row(std::string_view csv);

}  // namespace zumplek
