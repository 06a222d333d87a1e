// A soak: one headless run of 1,000 pupils' passes, the restart word after each, with right
// and wrong answers and passes that sit past the time limit over a question, each pass kept as
// a row of a results file. Every pass's results screen is read back when the program waits at
// its final prompt, and every row of the file, and both are compared with what the script's
// plan says; the heap in use is sampled at the final prompts and must stay flat from the 10th
// pass to the last.
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/results/results_file.hpp"
#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "platform/headless/headless_platform.hpp"
#include "quiz/quiz_driver.hpp"
#include "support/plain_words.hpp"
#include "support/quiz_fixture.hpp"
#include "support/read_file.hpp"
#include "support/screen_text.hpp"
#include "support/temp_dir.hpp"

// The heap in use, counted by the test program's own operator new and delete: the bytes of
// every block handed out and not yet given back.
namespace {
std::atomic<std::int64_t> heap_in_use{0};
}

// The replacements pair malloc with free themselves; the compiler's check of new against free
// does not see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    heap_in_use += static_cast<std::int64_t>(malloc_usable_size(block));
    return block;
}
void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    heap_in_use -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
#pragma GCC diagnostic pop

namespace zumplek::testing {
namespace {

constexpr int PASSES = 1000;
constexpr int FIRST_MEASURED_PASS = 10;
// Flat: the heap in use at the last pass's results is at most this much above the least seen
// from the 10th pass on (the growth of a leak of even a few bytes per pass would exceed it).
constexpr std::int64_t HEAP_GROWTH_BOUND = 4096;

const PlainWords WORDS{"pim"_t, "hoxa"_t};

// What one pass's results screen must show.
struct PassPlan {
    std::string name;
    int errors = 0;
    int seconds = 0;  // whole seconds from the start reply to the results
    bool time_up = false;
    int answered = 0;
    std::string wrong_symbols;  // blank-separated, in the table's order
};

int mark_number(int errors) {
    return errors <= 1 ? 5 : errors <= 4 ? 4 : errors <= 7 ? 3 : errors <= 11 ? 2 : 1;
}

std::string mark_for(int errors) {
    if (errors <= 1) return "5-öst kaptál, gratulálok!";
    if (errors <= 4) return "4-est kaptál.";
    if (errors <= 7) return "3-ast kaptál.";
    if (errors <= 11) return "2-est kaptál. Eléggé gyenge teljesitmény";
    return "Ez elégtelen. Tanuld meg alaposabban.";
}

std::string two_digits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

// A UTF-8 line as the program holds it once typed (ő and ű become ö and ü).
std::string as_typed(const std::string& utf8) {
    Text text;
    EXPECT_TRUE(text_from_utf8(utf8, text)) << utf8;
    return text.to_utf8();
}

std::string clock_text(int seconds) {
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" +
           two_digits(seconds % 60);
}

// The pseudo-random mix, the same on every run: each pass gets its own share of wrong answers
// and its own pace; about one pass in eight dawdles past the six minutes over one question.
class PassGenerator {
public:
    // Adds one pass to `script`, ending with `operator_word` at the final prompt.
    PassPlan add_pass(int pass, const std::string& operator_word, ScriptBuilder& script) {
        PassPlan plan;
        plan.name = "Diák " + std::to_string(pass) + (pass % 3 == 0 ? " Győző" : "");
        script.line(plan.name).line(pass % 2 == 0 ? "k" : "K");

        const int wrong_per_mille = static_cast<int>(next(1001));
        const bool dawdles = next(8) == 0;
        const int dawdle_at = 1 + static_cast<int>(next(30));
        int seconds = 0;
        int asked = 0;
        for (int question = 1; question <= 30; ++question) {
            // The limit is tested between questions: a clock at 5:59.5 or more reads 6:00.
            if (question > 1 && seconds >= 360) break;
            ++asked;
            // Every wait is at least a second, so each wrong answer's tone has ended before
            // the next line comes and no time passes but the script's own.
            int think = 1 + static_cast<int>(next(12));
            if (dawdles && question == dawdle_at) think = 300 + static_cast<int>(next(120));
            script.wait(think);
            seconds += think;
            const std::string& symbol = ALL_SYMBOLS[static_cast<std::size_t>(question - 1)];
            if (static_cast<int>(next(1000)) < wrong_per_mille) {
                script.line(wrong_answer(symbol));
                ++plan.errors;
                plan.wrong_symbols += (plan.wrong_symbols.empty() ? "" : " ") + symbol;
            } else {
                script.line(next(6) == 0 ? "  " + symbol + " " : symbol);
            }
            script.wait(1).line("");
            seconds += 1;
        }
        // Past the limit after the last turn counts too (with no question left to charge).
        plan.time_up = seconds >= 360;
        if (plan.time_up) {
            plan.errors += 30 - asked;
            script.wait(2).line("");
            seconds += 2;
        }
        plan.seconds = seconds;
        plan.answered = asked;
        script.line(operator_word);
        return plan;
    }

private:
    std::uint32_t next(std::uint32_t below) {
        return static_cast<std::uint32_t>(random_() % below);
    }

    std::string wrong_answer(const std::string& symbol) {
        switch (next(4)) {
            case 0:
                return "";  // Enter alone
            case 1: {
                std::string lower = symbol;
                lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
                return lower;
            }
            case 2:
                return symbol == "Xe" ? "Kr" : "Xe";
            default:
                return symbol + symbol;
        }
    }

    std::mt19937 random_{20240611u};
};

// What the results screen showed at one pass's final prompt, and the heap in use then.
struct SeenResults {
    std::string errors_row;
    std::string time_row;
    std::string mark_row;
    std::string greeting_row;
    std::int64_t heap = 0;
};

// Passes everything to the headless platform. When the program waits for a key on a newly
// drawn results screen (its final prompt), notes what the screen shows.
class ResultsWatch final : public Platform {
public:
    ResultsWatch(Platform& inner, std::vector<SeenResults>& seen) : inner_(inner), seen_(seen) {}
    void watch(const ScreenState& screen) { screen_ = &screen; }

    void present(const Frame& frame) override { inner_.present(frame); }
    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        if (!deadline && screen_ != nullptr) look();
        return inner_.wait_event(deadline);
    }
    Nanos now() const override { return inner_.now(); }
    void speaker_play(const ToneSegment& tone) override { inner_.speaker_play(tone); }
    void speaker_stop(Nanos at) override { inner_.speaker_stop(at); }

private:
    void look() {
        // The heading's first letter, in its colour, marks the results screen cheaply.
        const bool results = cell_code(*screen_, 6, 3) == 'V' && cell_colour(*screen_, 6, 3) == 12;
        if (results && !noted_) {
            // The rows kept here stay on the heap: they are taken out of the count.
            const std::int64_t before = heap_in_use.load();
            seen_.push_back({row_utf8(*screen_, 8), row_utf8(*screen_, 10), row_utf8(*screen_, 13),
                             row_utf8(*screen_, 17), before - kept_by_the_watch_});
            kept_by_the_watch_ += heap_in_use.load() - before;
        }
        noted_ = results;
    }

    Platform& inner_;
    std::vector<SeenResults>& seen_;
    const ScreenState* screen_ = nullptr;
    bool noted_ = false;
    std::int64_t kept_by_the_watch_ = 0;
};

TEST(Soak, AThousandPassesEachWithItsOwnResultsAndTheHeapStaysFlat) {
    ScriptBuilder script;
    PassGenerator generator;
    std::vector<PassPlan> plans;
    plans.reserve(PASSES);
    for (int pass = 1; pass <= PASSES; ++pass) {
        plans.push_back(generator.add_pass(pass, pass < PASSES ? "pim" : "hoxa", script));
    }
    script.line("");  // the key that "Hit any key to return to system" waits for

    std::vector<SeenResults> seen;
    seen.reserve(PASSES + 1);
    int exit_code = -1;
    const TempDir dir;
    const std::filesystem::path results_path = dir.path() / "eredmenyek.csv";
    std::ostringstream record_errors;
    {
        ResultsFile results(results_path, record_errors, [] { return std::time_t{1'800'000'000}; });
        const std::unique_ptr<Platform> headless =
            make_headless_platform(HeadlessOptions{script.build(), std::nullopt});
        ResultsWatch watch(*headless, seen);
        Console console(watch, ConsoleStreams{});
        watch.watch(console.screen());
        try {
            run_quiz(console, WORDS, results);
        } catch (const ProgramEnded& ended) {
            exit_code = ended.exit_code;
        } catch (const QuitRequested&) {
            ADD_FAILURE() << "the script ran out early, after " << seen.size() << " passes";
        }
    }
    EXPECT_EQ(exit_code, 0) << "the quit word after the last pass ends the program";
    ASSERT_EQ(seen.size(), plans.size());

    int time_up_passes = 0;
    int marks_seen[6] = {};
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const PassPlan& plan = plans[i];
        const SeenResults& shown = seen[i];
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        EXPECT_EQ(shown.errors_row,
                  "  30 kérdésre " + std::to_string(plan.errors) + "  hibával válaszoltál,");
        EXPECT_EQ(shown.time_row, "  " + clock_text(plan.seconds) + " idö alatt.");
        EXPECT_EQ(shown.mark_row, mark_for(plan.errors));
        // The final prompt's mark blanks columns 10 and 11 of the greeting.
        std::string greeting = "Szia, " + plan.name + "!";
        Text converted;
        ASSERT_TRUE(text_from_utf8(greeting, converted));
        std::string cells(converted.bytes());
        cells.replace(9, 2, "  ");
        EXPECT_EQ(shown.greeting_row, Text::from_bytes(cells).to_utf8());
        time_up_passes += plan.time_up ? 1 : 0;
        ++marks_seen[mark_number(plan.errors)];
    }
    // The mix reached every kind of pass.
    EXPECT_GT(time_up_passes, 50);

    // The results file: the header, then one row per pass in order.
    EXPECT_EQ(record_errors.str(), "");
    std::istringstream rows(read_file(results_path));
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(row + "\n", std::string(RESULTS_HEADER));
    const std::string date_time = local_date_time(std::time_t{1'800'000'000});
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const PassPlan& plan = plans[i];
        SCOPED_TRACE("row of pass " + std::to_string(i + 1));
        ASSERT_TRUE(std::getline(rows, row));
        EXPECT_EQ(row, date_time + "," + as_typed(plan.name) + "," + std::to_string(plan.errors) +
                           "," + clock_text(plan.seconds) + "," +
                           std::to_string(mark_number(plan.errors)) + "," +
                           std::to_string(plan.answered) + "," + (plan.time_up ? "yes" : "no") +
                           "," + plan.wrong_symbols + ",\r");
    }
    EXPECT_FALSE(std::getline(rows, row)) << "a row too many: " << row;
    for (int mark = 1; mark <= 5; ++mark) EXPECT_GT(marks_seen[mark], 50) << "mark " << mark;

    std::int64_t least = seen[FIRST_MEASURED_PASS - 1].heap;
    std::int64_t most = least;
    for (std::size_t i = FIRST_MEASURED_PASS - 1; i < seen.size(); ++i) {
        least = std::min(least, seen[i].heap);
        most = std::max(most, seen[i].heap);
    }
    RecordProperty("heap_spread_bytes", std::to_string(most - least));
    EXPECT_LE(most - least, HEAP_GROWTH_BOUND)
        << "heap in use from pass " << FIRST_MEASURED_PASS << " on: " << least << " to " << most
        << " bytes; at the last pass " << seen.back().heap;
}

}  // namespace
}  // namespace zumplek::testing
