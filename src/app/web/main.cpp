// The browser edition's entry: the settings from the page's settings block, the drill on the
// page's canvas, each pass kept in the browser's storage, and the page's end.
#include <ctime>
#include <string>

#include "app/results/row_format.hpp"
#include "app/web/learning_platform_pass.hpp"
#include "app/web/web_settings.hpp"
#include "console/console.hpp"
#include "platform/web/page_contract.hpp"
#include "platform/web/web_platform.hpp"
#include "quiz/drill_run.hpp"
#include "quiz/quiz_driver.hpp"

namespace zumplek {

namespace {

// Each pass as one row of the native results file, in the browser's storage, and to the
// learning platform that launched the page, if one did; where it stands to the page, for the
// class server that sent it.
class BrowserResults final : public PassRecorder {
public:
    explicit BrowserResults(std::string class_label) : class_label_(std::move(class_label)) {}
    bool record(const PassRecord& pass) override {
        hand_to_learning_platform(pass);
        last_date_time_ = local_date_time(std::time(nullptr));
        last_name_ = name_for_row(pass);
        return page_store_row(csv_row(last_date_time_, last_name_, pass, class_label_));
    }
    // The void word: a mark after the pass's row, as natively; the view leaves the pass out.
    void void_last() override {
        if (last_date_time_.empty()) return;
        page_store_row(void_mark_row(last_date_time_, last_name_, class_label_));
        last_date_time_.clear();
    }
    void progress(const PassProgress& note) override {
        page_pass_progress(name_for_row(note.student_name), note.question, note.error_count);
    }

private:
    std::string class_label_;                 // CLASS: the class cell of each row
    std::string last_date_time_, last_name_;  // of the pass last kept, until it is voided
};

}  // namespace

}  // namespace zumplek

int main() {
    using namespace zumplek;
    Settings settings;
    try {
        settings = web_settings();
    } catch (const SettingsError& error) {
        page_show_error(error.what());
        return 1;
    }
    if (settings.fullscreen) page_full_screen_at_first_key();
    page_keep_rows_of(rows_owner(settings.words.quit));
    page_platform_start();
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
    page_platform_finish();
    return code;
}
