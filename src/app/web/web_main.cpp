// The browser edition's entry: the settings from the page's settings block, the drill on the
// page's canvas, each pass kept in the browser's storage, and the page's end.
#include <ctime>
#include <string>
#include <string_view>

#include "app/results/row_format.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_words.hpp"
#include "console/console.hpp"
#include "platform/web/web_page.hpp"
#include "platform/web/web_platform.hpp"
#include "quiz/drill_run.hpp"
#include "quiz/quiz_driver.hpp"

namespace zumplek {

namespace {

// The name the settings block goes by in messages about it.
constexpr const char* SETTINGS_NAME = "zumplek.html";

// Whose rows the page keeps and shows: the quit word's verifier (its plain word, or its hash),
// with its kind, since a plain word could read as a hash.
std::string rows_owner(const WordCheck& quit) {
    return quit.is_hashed() ? "hash\n" + quit.hash : "word\n" + std::string(quit.word.bytes());
}

// Each pass as one row of the native results file, in the browser's storage.
class BrowserResults final : public PassRecorder {
public:
    explicit BrowserResults(std::string class_label) : class_label_(std::move(class_label)) {}
    bool record(const PassRecord& pass) override {
        return page_store_row(
            csv_row(local_date_time(std::time(nullptr)), recorded_name(pass), pass, class_label_));
    }

private:
    std::string class_label_;  // CLASS: the class cell of each row
};

}  // namespace

}  // namespace zumplek

// Whether `typed` (UTF-8, converted to code page 437 as typed text is) is the quit word of the
// settings block: 1, and the page shows this copy's rows; 0 when it is not; -1 when the settings
// block is broken, which the page then shows as the drill does. The results view asks for it
// before it shows any name (exported to the page by the link's list of exported functions).
extern "C" int zumplek_check_quit_word(const char* typed) {
    using namespace zumplek;
    try {
        const Settings settings = parse_settings(page_settings(), SETTINGS_NAME);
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

int main() {
    using namespace zumplek;
    Settings settings;
    try {
        settings = parse_settings(page_settings(), SETTINGS_NAME);
    } catch (const SettingsError& error) {
        page_show_error(error.what());
        return 1;
    }
    if (settings.fullscreen) page_full_screen_at_first_key();
    page_keep_rows_of(rows_owner(settings.words.quit));
    int code = 0;
    {
        const auto platform = make_web_platform(WebOptions{settings.volume, settings.lock});
        Console console(*platform, ConsoleStreams{});
        // LOCK: the pass ends only through the operator words.
        console.set_break_keys(settings.lock ? BreakKeys::ignored : BreakKeys::end_input);
        BrowserResults recorder(settings.class_label);
        code = run_drill(console, settings.words, recorder);
    }
    page_show_ended();
    return code;
}
