// The teacher's language: the built program speaks the language of the user's locale, chosen
// as every Debian program chooses it, from the catalogue compiled in the build tree; the
// pupil's screens are the same in every language.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "app/teacher_language.hpp"
#include "support/hungarian_locale.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "text/translation.hpp"

namespace zumplek {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

constexpr const char* ENGLISH_HINT = "Try 'zumplek --help' for the options.";
constexpr const char* HUNGARIAN_HINT = "A kapcsolók leírását a „zumplek --help” parancs adja.";

// `changes` over the Hungarian environment (LANG=hu_HU.UTF-8, nothing else set).
ProgramRun run_in(const std::map<std::string, std::string>& changes) {
    ProgramRun run;
    run.environment = testing::hungarian_environment();
    for (const auto& [name, value] : changes) run.environment[name] = value;
    return run;
}

struct LanguageCase {
    const char* name;
    std::map<std::string, std::string> changes;
    bool hungarian;
};

void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.name;
}

class ChosenLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChosenLanguage, FollowsTheLocaleVariables) {
    TempDir dir;
    ProgramRun run = run_in(GetParam().changes);
    run.arguments = {"--bogus"};
    const ProgramResult result = testing::run_program(run, dir.path());
    EXPECT_EQ(result.exit_code, 2);
    const std::string hint = GetParam().hungarian ? HUNGARIAN_HINT : ENGLISH_HINT;
    EXPECT_NE(result.err.find("\n" + hint + "\n"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ChosenLanguage,
    ::testing::Values(
        LanguageCase{"lang_hungarian", {}, true}, LanguageCase{"lang_c", {{"LANG", "C"}}, false},
        LanguageCase{"nothing_set", {{"LANG", ""}}, false},
        LanguageCase{
            "language_hu_in_the_c_locale_is_ignored", {{"LANG", "C"}, {"LANGUAGE", "hu"}}, false},
        LanguageCase{"language_before_lang", {{"LANGUAGE", "en"}}, false},
        LanguageCase{
            "language_hu_over_another_locale", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "hu"}}, true},
        LanguageCase{
            "lc_messages_over_lang", {{"LANG", "C"}, {"LC_MESSAGES", "hu_HU.UTF-8"}}, true},
        LanguageCase{"lc_all_over_lang", {{"LC_ALL", "C"}}, false},
        LanguageCase{"lc_all_hungarian", {{"LANG", "C"}, {"LC_ALL", "hu_HU.UTF-8"}}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// The pupil sees the same screens, pixel for pixel, whatever the teacher's language (numbers
// and texts do not take the locale's form).
TEST(PupilScreens, AreTheSameInHungarian) {
    const std::string script =
        "type Kovács Anna\nkey Enter\nsnapshot instruction.png\ntype k\nkey Enter\n"
        "wait 12.5\ntype Ag\nkey Enter\nsnapshot answer.png\nkey Enter\nwait 370.25\n"
        "type H\nkey Enter\nkey Enter\nsnapshot results.png\n";
    std::map<std::string, std::string> screens[2];
    const std::map<std::string, std::string> languages[2] = {{{"LANG", "C"}}, {}};
    for (int i = 0; i < 2; ++i) {
        TempDir dir;
        ProgramRun run = run_in(languages[i]);
        run.arguments = {"--headless", "--script", dir.write("pass.txt", script).string(),
                         "--config",
                         dir.write("z.conf", "RESTART_WORD = egy1\nQUIT_WORD = ketto2\n").string()};
        testing::run_program(run, dir.path());
        for (const char* name : {"instruction.png", "answer.png", "results.png"}) {
            screens[i][name] = testing::read_file(dir.path() / name);
            EXPECT_FALSE(screens[i][name].empty()) << name;
        }
    }
    EXPECT_EQ(screens[0], screens[1]);
}

// In the Hungarian locale the messages are Hungarian and numbers keep their one form (the
// screen's numbers are formatted by the C library, which would otherwise write "0,5").
TEST(TeacherLanguage, SetsTheMessagesButNotTheNumbers) {
    const auto environment = testing::hungarian_environment();
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    set_up_teacher_language(std::filesystem::path(ZUMPLEK_BINARY_DIR));
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    char number[16];
    std::snprintf(number, sizeof number, "%.7G", 0.5);
    const std::string hint = tr("Try 'zumplek --help' for the options.");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(messages, "hu_HU.UTF-8");
    EXPECT_STREQ(number, "0.5");
    EXPECT_EQ(hint, HUNGARIAN_HINT);
}

TEST(LocaleDir, IsTheBuildTreesOrTheInstalledOne) {
    TempDir dir;
    const auto bin = dir.path() / "usr" / "bin";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(locale_dir_for(bin), dir.path() / "usr" / "share" / "locale");
    std::filesystem::create_directories(bin / "locale");
    EXPECT_EQ(locale_dir_for(bin), bin / "locale");
}

}  // namespace
}  // namespace zumplek
