// The browser edition's entry: the settings from the page's settings block, the drill on the
// page's canvas, each pass kept in the browser's storage, and the page's end.
#include <ctime>
#include <string>
#include <string_view>

#include "app/results/row_format.hpp"
#include "app/settings/settings.hpp"
#include "app/web/learning_platform_pass.hpp"
#include "console/console.hpp"
#include "platform/web/web_page.hpp"
#include "platform/web/web_platform.hpp"
#include "quiz/drill_run.hpp"
#include "quiz/quiz_driver.hpp"

namespace zumplek {

namespace {

// The name the settings block goes by in messages about it.
constexpr const char* SETTINGS_NAME = "zumplek.html";

// Each pass as one row of the native results file, in the browser's storage, and to the
// learning platform that launched the page, if one did.
class BrowserResults final : public PassRecorder {
public:
    explicit BrowserResults(std::string class_label) : class_label_(std::move(class_label)) {}
    bool record(const PassRecord& pass) override {
        hand_to_learning_platform(pass);
        return page_store_row(
            csv_row(local_date_time(std::time(nullptr)), name_for_row(pass), pass, class_label_));
    }

private:
    std::string class_label_;  // CLASS: the class cell of each row
};

}  // namespace

}  // namespace zumplek

// Whether `typed` (UTF-8, converted to code page 437 as typed text is) is the quit word of the
// settings block. The results view asks for it before it shows any name (exported to the page
// by the link's list of exported functions).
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
        return text_from_utf8(line, word) && settings.words.is_quit_word(word) ? 1 : 0;
    } catch (const SettingsError&) {
        return 0;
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
