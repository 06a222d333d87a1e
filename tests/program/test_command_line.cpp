// The command line: each option, and each kind of bad command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/command_line.hpp"

namespace zumplek {
namespace {

// Lets a test pass a braced list of words. The program's own name is not among them: an empty list
// stands for a bare start and must give plain RunOptions. The views point into string literals,
// which outlive every test.
CommandLine parse(std::vector<std::string_view> arguments) {
    return parse_command_line(arguments);
}

// Sets the two fields that belong together, since --headless and --script are each refused without
// the other. The remaining fields keep their defaults, so comparing against this also shows that
// no other option was touched.
RunOptions headless_with(const char* script) {
    RunOptions options;
    options.backend = Backend::headless;
    options.script_file = script;
    return options;
}

// One accepted command line with the complete result expected from it. The name becomes part of
// the test's name, so it must be unique and made of letters, digits and underscores only.
struct GoodLine {
    const char* name;
    std::vector<std::string_view> arguments;
    CommandLine expected;
};

// Empty, because the cases need no shared set-up. It ties the GoodLine rows to the test below, and
// each row runs and fails as a test of its own.
class GoodCommandLines : public ::testing::TestWithParam<GoodLine> {};

// Compares the whole result, both its kind and its fields, so an option that is read correctly but
// disturbs another field fails too.
TEST_P(GoodCommandLines, AreRead) {
    EXPECT_EQ(parse(GetParam().arguments), GetParam().expected);
}

// Takes the options by value and returns the changed copy, so that calls nest:
// with_config(with_audio(headless_with("s.txt"), "o.wav"), "c") describes a line with four
// options. An argument of {} stands for the defaults.
RunOptions with_config(RunOptions options, const char* file) {
    options.config_file = file;
    return options;
}
RunOptions with_audio(RunOptions options, const char* file) {
    options.audio_out = file;
    return options;
}
// The result for --report with one file and nothing else. Rows with more report options write out
// ShowReport in full instead.
ShowReport report(const char* file) {
    ShowReport shown;
    shown.results_files = {file};
    return shown;
}

// Starts from the defaults, in which neither --window nor --fullscreen has been given.
RunOptions sized(WindowSize size) {
    RunOptions options;
    options.window_size = size;
    return options;
}

// The values in a ShowReport row go by position: results files, HTML file, spreadsheet, class,
// first day, last day, pass to void. Days and moments are expected in one form however they were
// typed: 2026.09.01. becomes 2026-09-01, and the space in 2026-12-23 09:41 becomes a T, with no
// seconds added. File names may follow --report even after another option, as gepek/ does after
// --class 7.b, and a lone - counts as one. --help ends the reading, so the unknown --bogus behind
// it raises no error.
INSTANTIATE_TEST_SUITE_P(
    Options, GoodCommandLines,
    ::testing::Values(
        GoodLine{"nothing", {}, RunOptions{}},
        GoodLine{"config", {"--config", "a.conf"}, with_config({}, "a.conf")},
        GoodLine{"config_with_equals", {"--config=a.conf"}, with_config({}, "a.conf")},
        GoodLine{"fullscreen", {"--fullscreen"}, sized(WindowSize::fullscreen)},
        GoodLine{"window", {"--window"}, sized(WindowSize::windowed)},
        // The later of the two counts, as a command line's later option does.
        GoodLine{
            "window_after_fullscreen", {"--fullscreen", "--window"}, sized(WindowSize::windowed)},
        GoodLine{"fullscreen_after_window",
                 {"--window", "--config", "c", "--fullscreen"},
                 with_config(sized(WindowSize::fullscreen), "c")},
        GoodLine{"audio_in_a_window", {"--audio-out", "x.wav"}, with_audio({}, "x.wav")},
        GoodLine{"headless",
                 {"--headless", "--script", "s.txt", "--audio-out", "o.wav", "--config", "c"},
                 with_config(with_audio(headless_with("s.txt"), "o.wav"), "c")},
        GoodLine{
            "script_before_headless", {"--script=s.txt", "--headless"}, headless_with("s.txt")},
        GoodLine{"help", {"--help"}, ShowHelp{}},
        GoodLine{"help_wins_over_what_follows", {"--config", "c", "--help", "--bogus"}, ShowHelp{}},
        GoodLine{"version", {"--version"}, ShowVersion{}},
        GoodLine{"report", {"--report", "results.csv"}, report("results.csv")},
        GoodLine{"report_with_equals", {"--report=r.csv"}, report("r.csv")},
        GoodLine{"report_with_its_options",
                 {"--class", "7.b", "--report", "r.csv", "--html=o.html", "--since", "2026-09-01",
                  "--until", "2026-12-23"},
                 ShowReport{{"r.csv"}, "o.html", {}, "7.b", "2026-09-01", "2026-12-23", {}}},
        GoodLine{"report_as_a_spreadsheet",
                 {"--report", "r.csv", "--xlsx=o.xlsx", "--html", "o.html"},
                 ShowReport{{"r.csv"}, "o.html", "o.xlsx", {}, {}, {}, {}}},
        GoodLine{"report_of_many_files_and_folders",
                 {"--report", "gep1.csv", "gep2.csv", "--class", "7.b", "gepek/", "-"},
                 ShowReport{{"gep1.csv", "gep2.csv", "gepek/", "-"}, {}, {}, "7.b", {}, {}, {}}},
        GoodLine{"report_days_as_hungarians_write_them",
                 {"--report", "r.csv", "--since", "2026.09.01.", "--until=2026. 12. 23."},
                 ShowReport{{"r.csv"}, {}, {}, {}, "2026-09-01", "2026-12-23", {}}},
        GoodLine{"void_a_pass_to_the_minute",
                 {"--report", "r.csv", "--void", "2026-12-23 09:41"},
                 ShowReport{{"r.csv"}, {}, {}, {}, {}, {}, "2026-12-23T09:41"}},
        GoodLine{"void_a_pass_to_the_second",
                 {"--void=2026-12-23T09:41:05", "--report", "r.csv"},
                 ShowReport{{"r.csv"}, {}, {}, {}, {}, {}, "2026-12-23T09:41:05"}},
        GoodLine{"open_report", {"--open-report"}, OpenReport{}},
        GoodLine{"open_report_with_settings", {"--config", "c", "--open-report"}, OpenReport{"c"}},
        GoodLine{"help_wins_over_report", {"--report", "r.csv", "--help"}, ShowHelp{}},
        GoodLine{"hash_restart_word", {"--hash-word", "restart"}, HashWord{WordPurpose::restart}},
        GoodLine{"hash_quit_word_with_equals", {"--hash-word=quit"}, HashWord{WordPurpose::quit}},
        GoodLine{
            "hash_dashboard_key", {"--hash-word", "dashboard"}, HashWord{WordPurpose::dashboard}},
        GoodLine{"serve", {"--serve"}, Serve{}},
        GoodLine{"serve_with_settings_and_address",
                 {"--listen=[::]:8080", "--serve", "--config", "c"},
                 Serve{"c", "[::]:8080"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// One refused command line with the full text of its message, not just a part of it. The name
// follows the same rules as in GoodLine.
struct BadLine {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* message;
};

// Kept apart from GoodCommandLines so that each suite has its own row type and its own test body.
class BadCommandLines : public ::testing::TestWithParam<BadLine> {};

// A bad line yields a single error and no partly filled options. The text must match to the
// letter, so rewording a message in the parser means changing its rows here.
TEST_P(BadCommandLines, SayWhy) {
    EXPECT_EQ(parse(GetParam().arguments), CommandLine{CommandLineError{GetParam().message}});
}

// Where two options clash, the order in the message does not follow the order typed: --window
// before --headless and --fullscreen after it are both named first. A missing value and an empty
// one give the same message, as --config and --config= show. Values are checked for sense as well
// as form: 2026-02-30 is well formed but no such day, hour 25 does not exist, and port 65536 is
// one above the largest. Purpose words are case-sensitive, so RESTART is refused. --void accepts
// one named file only, neither two nor standard input.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadCommandLines,
    ::testing::Values(
        BadLine{"unknown_option", {"--colour"}, "unknown option --colour"},
        BadLine{"html_without_report", {"--html", "o.html"}, "--html needs --report FILE"},
        BadLine{"xlsx_without_report", {"--xlsx", "o.xlsx"}, "--xlsx needs --report FILE"},
        BadLine{"xlsx_without_a_file", {"--report", "r", "--xlsx"}, "--xlsx needs a file name"},
        BadLine{
            "a_file_before_report", {"a.csv", "--report", "b.csv"}, "unexpected argument a.csv"},
        BadLine{"since_not_a_real_hungarian_day",
                {"--report", "r", "--since", "2026.02.30."},
                "--since needs a day written as 2026-12-23"},
        BadLine{"since_half_hungarian",
                {"--report", "r", "--since", "2026.12-01"},
                "--since needs a day written as 2026-12-23"},
        BadLine{"void_not_a_moment",
                {"--report", "r", "--void", "2026-12-23 25:00"},
                "--void needs the pass's date and time, as 2026-12-23T09:41:05 or 2026-12-23 "
                "09:41"},
        BadLine{"void_without_a_moment",
                {"--report", "r", "--void"},
                "--void needs the pass's date and time, as 2026-12-23T09:41:05 or 2026-12-23 "
                "09:41"},
        BadLine{"void_in_two_files",
                {"--report", "a", "b", "--void", "2026-12-23 09:41"},
                "--void needs one results file, named, to add its mark to"},
        BadLine{"void_in_standard_input",
                {"--report", "-", "--void", "2026-12-23 09:41"},
                "--void needs one results file, named, to add its mark to"},
        BadLine{"class_in_a_drill",
                {"--headless", "--script", "s", "--class", "7.b"},
                "--class needs --report FILE"},
        BadLine{"since_not_a_day",
                {"--report", "r", "--since", "2026-02-30"},
                "--since needs a day written as 2026-12-23"},
        BadLine{"until_not_a_day",
                {"--report", "r", "--until=tomorrow"},
                "--until needs a day written as 2026-12-23"},
        BadLine{
            "html_twice", {"--report", "r", "--html", "a", "--html", "b"}, "--html is given twice"},
        BadLine{"class_empty", {"--report", "r", "--class="}, "--class needs a class name"},
        BadLine{"since_missing",
                {"--report", "r", "--since"},
                "--since needs a day written as 2026-12-23"},
        BadLine{"open_report_with_report",
                {"--open-report", "--report", "r"},
                "--report cannot go with --open-report"},
        BadLine{"open_report_in_a_window",
                {"--open-report", "--fullscreen"},
                "--open-report cannot go with --fullscreen"},
        BadLine{"short_option", {"-h"}, "unknown option -h"},
        BadLine{"stray_argument", {"pupil.txt"}, "unexpected argument pupil.txt"},
        BadLine{"config_without_file", {"--config"}, "--config needs a file name"},
        BadLine{"config_with_empty_file", {"--config="}, "--config needs a file name"},
        BadLine{
            "audio_without_file", {"--fullscreen", "--audio-out"}, "--audio-out needs a file name"},
        BadLine{"config_twice", {"--config", "a", "--config", "b"}, "--config is given twice"},
        BadLine{
            "fullscreen_twice", {"--fullscreen", "--fullscreen"}, "--fullscreen is given twice"},
        BadLine{"window_twice", {"--window", "--window"}, "--window is given twice"},
        BadLine{"window_with_value", {"--window=no"}, "--window takes no argument"},
        BadLine{"flag_with_value", {"--headless=yes"}, "--headless takes no argument"},
        BadLine{"script_without_headless", {"--script", "s.txt"}, "--script needs --headless"},
        BadLine{"headless_without_script", {"--headless"}, "--headless needs --script FILE"},
        BadLine{"headless_fullscreen",
                {"--headless", "--script", "s", "--fullscreen"},
                "--fullscreen cannot go with --headless"},
        BadLine{"headless_window",
                {"--window", "--headless", "--script", "s"},
                "--window cannot go with --headless"},
        BadLine{"window_with_report",
                {"--report", "r.csv", "--window"},
                "--report cannot go with --window"},
        BadLine{"report_without_file", {"--report"}, "--report needs a file name"},
        BadLine{"report_twice", {"--report", "a", "--report", "b"}, "--report is given twice"},
        BadLine{"report_with_config",
                {"--report", "r.csv", "--config", "c"},
                "--report cannot go with --config"},
        BadLine{"report_after_headless",
                {"--headless", "--script", "s", "--report=r.csv"},
                "--report cannot go with --script"},
        BadLine{"report_with_fullscreen",
                {"--fullscreen", "--report", "r.csv"},
                "--report cannot go with --fullscreen"},
        BadLine{"hash_word_without_purpose",
                {"--hash-word"},
                "--hash-word needs the word it is for: restart, quit or dashboard"},
        BadLine{"hash_word_of_another_purpose",
                {"--hash-word", "RESTART"},
                "--hash-word needs the word it is for: restart, quit or dashboard"},
        BadLine{"hash_word_with_config",
                {"--config", "c", "--hash-word", "quit"},
                "--hash-word cannot go with --config"},
        BadLine{"listen_without_serve", {"--listen", "0.0.0.0:80"}, "--listen needs --serve"},
        BadLine{"listen_not_an_address",
                {"--serve", "--listen", "8437"},
                "--listen needs HOST:PORT, such as 0.0.0.0:8437"},
        BadLine{"listen_port_too_large",
                {"--serve", "--listen", "0.0.0.0:65536"},
                "--listen needs HOST:PORT, such as 0.0.0.0:8437"},
        BadLine{"serve_in_a_window",
                {"--serve", "--fullscreen"},
                "--serve cannot go with --fullscreen"},
        BadLine{
            "serve_with_report", {"--serve", "--report", "r"}, "--serve cannot go with --report"},
        BadLine{"serve_with_hash_word",
                {"--hash-word", "quit", "--serve"},
                "--hash-word cannot go with --serve"},
        BadLine{"hash_word_with_report",
                {"--hash-word", "quit", "--report", "r.csv"},
                "--hash-word cannot go with --report"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// --window and --fullscreen win over the setting FULLSCREEN; without either it decides.
TEST(WindowSize, TheCommandLineWinsOverTheSetting) {
    // `asked` is what the command line said, `setting` the value of FULLSCREEN, and `full_screen`
    // the expected outcome.
    struct Case {
        WindowSize asked;
        bool setting;
        bool full_screen;
    };
    // All six combinations of the three requests and the two settings. With as_settings the
    // outcome equals the setting; with the other two it stays the same whichever way the setting
    // stands.
    for (const Case& c :
         {Case{WindowSize::as_settings, false, false}, Case{WindowSize::as_settings, true, true},
          Case{WindowSize::windowed, true, false}, Case{WindowSize::windowed, false, false},
          Case{WindowSize::fullscreen, false, true}, Case{WindowSize::fullscreen, true, true}}) {
        // The request is printed as a number beside the setting, which is enough to tell which of
        // the six rows failed, as they all share this one check.
        EXPECT_EQ(starts_in_full_screen(c.asked, c.setting), c.full_screen)
            << static_cast<int>(c.asked) << " " << c.setting;
    }
}

// Compared with the project's version constant and not with a number written here, so a new
// version needs no change to this test. The std::string in front turns the + into a joining of
// texts.
TEST(VersionText, IsTheProjectsVersion) {
    EXPECT_EQ(version_text(), std::string("zumplek ") + ZUMPLEK_PROJECT_VERSION);
}

}  // namespace
}  // namespace zumplek
