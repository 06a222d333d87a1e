// What the page calls in the core (declared in page_contract.hpp): the settings block's and the
// quit word's checks before the results view shows any name, the kept rows read as the native
// reader reads them, and the report page of those rows as the native program writes it.
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/report/report_book.hpp"
#include "app/report/report_page.hpp"
#include "app/results/csv_reader.hpp"
#include "app/results/row_format.hpp"
#include "app/web/web_settings.hpp"
#include "platform/web/page_contract.hpp"
#include "text/text.hpp"

namespace zumplek {

namespace {

// `text` (UTF-8) as a JSON string.
void append_json_string(std::string& json, std::string_view text) {
    constexpr char HEX[] = "0123456789abcdef";
    json += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += "\\u00";
            json += HEX[byte >> 4];
            json += HEX[byte & 15];
        } else {
            json += c;
        }
    }
    json += '"';
}

void append_pass(std::string& json, const ReportedPass& pass) {
    json += "{\"date_time\":";
    append_json_string(json, pass.date_time);
    json += ",\"name\":";
    append_json_string(json, pass.name);
    json += ",\"errors\":" + std::to_string(pass.error_count) + ",\"time\":";
    append_json_string(json, pass.time_shown);
    json += ",\"mark\":" + std::to_string(pass.mark) + ",\"class\":";
    append_json_string(json, pass.class_name);
    json += '}';
}

// A copy the page frees, or null.
char* copy_for_page(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

}  // namespace zumplek

int zumplek_check_settings() {
    using namespace zumplek;
    try {
        web_settings();
        return 1;
    } catch (const SettingsError& error) {
        page_show_error(error.what());
        return 0;
    }
}

int zumplek_check_quit_word(const char* typed) {
    using namespace zumplek;
    try {
        const Settings settings = web_settings();
        // Blanks around the word do not count, as at the final prompt.
        std::string_view line(typed);
        const auto first = line.find_first_not_of(' ');
        line = first == std::string_view::npos ? std::string_view() : line.substr(first);
        line = line.substr(0, line.find_last_not_of(' ') + 1);
        Text word;
        if (!text_from_utf8(line, word) || !settings.words.is_quit_word(word)) return 0;
        page_keep_rows_of(rows_owner(settings.words.quit));
        return 1;
    } catch (const SettingsError& error) {
        page_show_error(error.what());
        return -1;
    }
}

char* zumplek_read_results(const char* rows) {
    using namespace zumplek;
    try {
        // The passes and the void marks, then the passes no mark voids, as the report shows them.
        std::vector<std::pair<std::string, std::string>> passes;  // moment and name; JSON
        std::set<std::string> voided;                             // moment and name
        CsvReader reader([&](const CsvRow& row) {
            if (const auto mark = void_mark_of(row)) {
                voided.insert(std::string(mark->date_time) + ' ' + std::string(mark->name));
                return true;
            }
            const auto read = pass_of(row);
            if (const auto* pass = std::get_if<ReportedPass>(&read)) {
                std::string one;
                append_pass(one, *pass);
                passes.emplace_back(std::string(pass->date_time) + ' ' + std::string(pass->name),
                                    std::move(one));
            }
            return true;
        });
        reader.feed(rows);
        reader.finish();
        std::string json = "[";
        for (const auto& [key, one] : passes) {
            if (voided.count(key) != 0) continue;
            if (json.size() > 1) json += ',';
            json += one;
        }
        json += ']';
        return copy_for_page(json);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

char* zumplek_report_page(const char* rows) {
    using namespace zumplek;
    try {
        // Read as the native report reads a store's rows: void marks and passes, rows that
        // are no pass left out (the page has no one to warn).
        ReportBook book = book_of_rows({rows});
        // The page has no locale: its pupils go in the order its browser gives Hungarian names.
        book.name_before = [](const std::string& a, const std::string& b) {
            return page_compare_names(a, b) < 0;
        };
        std::string html;
        PageText page([&](std::string_view piece) { html += piece; });
        write_report_content(book, ReportRequest{}, page);
        page.flush();
        return copy_for_page(html);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
