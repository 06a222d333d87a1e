// The teacher's language: the built program speaks the language of the user's locale, chosen
// as every Debian program chooses it, from the catalogue compiled in the build tree; the
// pupil's screens are the same in every language.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/program/teacher_language.hpp"
#include "support/hungarian_locale.hpp"
#include "support/read_file.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "text/translation.hpp"

namespace zumplek {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

// The translated and the original form of one message. The English text is also the key that tr()
// is given at the end of the file, so a change of wording has to be made in the program, the
// catalogue and both places here.
constexpr const char* ENGLISH_HINT = "Try 'zumplek --help' for the options.";
constexpr const char* HUNGARIAN_HINT = "A kapcsolók leírása: zumplek --help";

// `changes` over the Hungarian environment (LANG=hu_HU.UTF-8, nothing else set).
ProgramRun run_in(const std::map<std::string, std::string>& changes) {
    ProgramRun run;
    run.environment = testing::hungarian_environment();
    // Replaces a variable or adds it, but cannot remove one. An empty value serves for that,
    // because the locale rules treat an empty variable as unset.
    for (const auto& [name, value] : changes) run.environment[name] = value;
    return run;
}

struct LanguageCase {
    const char* name;
    std::map<std::string, std::string> changes;
    bool hungarian;
};

// GoogleTest finds this function by the argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.name;
}

class ChosenLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChosenLanguage, FollowsTheLocaleVariables) {
    TempDir dir;
    ProgramRun run = run_in(GetParam().changes);
    // An unknown option ends the program with the hint, so the language can be read from the error
    // stream without opening any screen.
    run.arguments = {"--bogus"};
    const ProgramResult result = testing::run_program(run, dir.path());
    EXPECT_EQ(result.exit_code, 2);
    const std::string hint = GetParam().hungarian ? HUNGARIAN_HINT : ENGLISH_HINT;
    // The line breaks on both sides make the hint a whole line of its own.
    EXPECT_NE(result.err.find("\n" + hint + "\n"), std::string::npos) << result.err;
}

// LC_ALL goes before LC_MESSAGES, and that before LANG. LANGUAGE goes before them all for the
// choice of catalogue, except in the plain C locale, where it is ignored; C.UTF-8 does not count
// as plain C here. The case names become parts of test names, so they may hold letters, digits and
// underscores alone.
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

ProgramResult run_hungarian(std::vector<std::string> arguments, const TempDir& dir) {
    ProgramRun run = run_in({});
    run.arguments = std::move(arguments);
    return testing::run_program(run, dir.path());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line break, and a final one adds no empty line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Characters shown (one per code point of UTF-8).
std::size_t width_of(const std::string& line) {
    std::size_t width = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "Győző" has 7 bytes
    // but a width of 5.
    for (const char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

TEST(HungarianTeacher, ReadsTheHelpInHungarian) {
    TempDir dir;
    const ProgramResult help = run_hungarian({"--help"}, dir);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(
        help.out.starts_with("Használat:\n  zumplek [--config FÁJL] [--fullscreen | --window]\n"))
        << help.out;
    for (const char* part : {"\nKapcsolók:\n", "  --report FÁJL...      összesítést ír",
                             "\nKilépési kódok: 0 a program véget ért"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    // Counted in characters, since an accented letter takes two bytes and a line that fits 80
    // columns may well be longer than 80 bytes.
    for (const std::string& line : lines_of(help.out)) {
        EXPECT_LE(width_of(line), 80u) << line;
    }
}

TEST(HungarianTeacher, ReadsTheVersionInTheGnuForm) {
    TempDir dir;
    const ProgramResult version = run_hungarian({"--version"}, dir);
    EXPECT_EQ(version.exit_code, 0);
    const std::vector<std::string> lines = lines_of(version.out);
    // Stops the test on a wrong count, because lines[5] is read below.
    ASSERT_EQ(lines.size(), 6u) << version.out;
    EXPECT_EQ(lines[0], std::string("zumplek ") + ZUMPLEK_PROJECT_VERSION);
    EXPECT_EQ(lines[1], "Copyright (C) 2026 ZUMPLEK developers");
    EXPECT_EQ(lines[2], "Licenc: MIT <https://opensource.org/licenses/MIT>.");
    EXPECT_EQ(lines[5], "A törvény által megengedett mértékig NINCS GARANCIA.");
    for (const std::string& line : lines) EXPECT_LE(width_of(line), 80u) << line;
}

// Errors of the command line, of the settings and of the report, each with its places filled,
// and the system's cause in Hungarian too (in UTF-8, though the characters' category is "C").
TEST(HungarianTeacher, ReadsTheErrorsInHungarian) {
    TempDir dir;
    // The bad value stands on the second line, which the expected message names as ":2:".
    const std::string bad = dir.write("rossz.conf", "RESTART_WORD = egy1\nFULLSCREEN = talan\n");
    // Mistakes on the command line end with 2, and files that are missing or wrong end with 1.
    // Paths are put into the expected texts at run time, as the folder differs from run to run.
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
        std::string first_line;
    } cases[] = {
        {{"--report"}, 2, "zumplek: a --report kapcsoló után fájlnév kell"},
        {{"--fullscreen", "--headless", "--script", "s"},
         2,
         "zumplek: a --fullscreen kapcsoló nem használható együtt ezzel: --headless"},
        {{"--config", bad},
         1,
         "zumplek: " + bad + ":2: a FULLSCREEN értéke csak igen vagy nem (true vagy false) lehet"},
        {{"--config", (dir.path() / "nincs.conf").string()},
         1,
         "zumplek: " + (dir.path() / "nincs.conf").string() +
             ": nincs ilyen beállításfájl (a --config kapcsolóval megadva)"},
        {{"--report", (dir.path() / "nincs.csv").string()},
         1,
         "zumplek: " + (dir.path() / "nincs.csv").string() +
             ": nem olvasható: Nincs ilyen fájl vagy könyvtár\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = run_hungarian(c.arguments, dir);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.first_line;
        // Compares the beginning alone, since more lines may follow. The expected text of the last
        // case ends in a line break, so the system's cause has to close its line.
        EXPECT_TRUE(result.err.starts_with(c.first_line)) << result.err;
    }
}

// The report's headings in Hungarian, each column as wide as its heading or its cells; the
// dates as a Hungarian reader writes them, the pupils in Hungarian order.
TEST(HungarianTeacher, ReadsTheReportInHungarian) {
    TempDir dir;
    const std::string csv =
        dir.write("eredmenyek.csv",
                  "date_time,name,errors,time,mark,answered,time_up,wrong_symbols\r\n"
                  "2026-12-23T09:41:05,Kovács Győző,3,00:05:12,4,30,no,He Cl Au\r\n"
                  "2026-12-23T09:48:40,Ács Éva,12,00:06:00,2,25,yes,He\r\n"
                  "nem egy sor\r\n");
    const ProgramResult report = run_hungarian({"--report", csv}, dir);
    // A skipped row is reported but does not make the report fail.
    EXPECT_EQ(report.exit_code, 0);
    EXPECT_EQ(report.err,
              "zumplek: " + csv +
                  ":4: kihagyott sor (nem ép kitöltés): 8 cella helyett 1 van a sorban\n");
    const std::vector<std::string> lines = lines_of(report.out);
    // Guards the indexing up to lines[4].
    ASSERT_GE(lines.size(), 5u) << report.out;
    EXPECT_EQ(lines[0], "Osztály nélküli kitöltések");
    EXPECT_EQ(lines[2],
              "dátum és idő         név                       osztály    hibák  idő       "
              "jegy  megválaszolt  lejárt");
    EXPECT_EQ(lines[3],
              "2026. 12. 23. 09:41  Kovács Győző                             3  "
              "00:05:12     4            30  nem");
    EXPECT_EQ(lines[4],
              "2026. 12. 23. 09:48  Ács Éva                                 12  "
              "00:06:00     2            25  igen");
    // The mean of marks 4 and 2 is written 3,00 with a decimal comma, and He was wrong in both
    // passes. Ács comes before Kovács, which comparing bytes would not give, because the first
    // byte of Á is greater than K.
    for (const char* part :
         {"\nKitöltések: 2\n", "\nJegyek átlaga: 3,00\n", "\nJegyek megoszlása\n",
          "\nLeggyakrabban elrontott vegyjelek\n  He  2\n",
          "\nTanulók\n  név                       kitöltés  legjobb  utolsó\n"
          "  Ács Éva                          1        2  2\n"
          "  Kovács Győző                     1        4  4\n"}) {
        EXPECT_NE(report.out.find(part), std::string::npos) << part << report.out;
    }
}

// The report page's heading names the days it covers as the report writes days, whichever form
// --since and --until were given in; an open end stays open, and a report of every day has none.
TEST(HungarianTeacher, ReadsTheReportPagesPeriod) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> language;  // over the Hungarian environment
        std::vector<std::string> options;
        // Null means that the page must have no such line.
        const char* period;  // the heading's line, or nothing
    };
    // The days are given in several forms on purpose, and the line must come out in the one form
    // of the chosen language. An open end keeps its dash with nothing beside it.
    const Case cases[] = {
        {"both_days",
         {},
         {"--since", "2026-12-01", "--until", "2026.12.23."},
         "<p class=\"period\">Időszak: 2026. 12. 01. – 2026. 12. 23.</p>"},
        {"from_a_day_on",
         {},
         {"--since", "2026. 12. 01."},
         "<p class=\"period\">Időszak: 2026. 12. 01. –</p>"},
        {"up_to_a_day",
         {},
         {"--until", "2026-12-23"},
         "<p class=\"period\">Időszak: – 2026. 12. 23.</p>"},
        {"every_day", {}, {}, nullptr},
        {"in_english",
         {{"LANG", "C.UTF-8"}},
         {"--since", "2026.12.01.", "--until", "2026-12-23"},
         "<p class=\"period\">Period: 2026-12-01 – 2026-12-23</p>"},
    };
    TempDir dir;
    const std::string csv =
        dir.write("eredmenyek.csv",
                  "date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n"
                  "2026-12-10T09:41:05,Kovács Győző,3,00:05:12,4,30,no,He Cl Au,7.b\r\n");
    const std::string page = (dir.path() / "oldal.html").string();
    for (const Case& c : cases) {
        ProgramRun run = run_in(c.language);
        run.arguments = {"--report", csv, "--html", page};
        run.arguments.insert(run.arguments.end(), c.options.begin(), c.options.end());
        const ProgramResult result = testing::run_program(run, dir.path());
        // Every case writes to the same page file, so a failed run must stop the test before the
        // previous case's page is read as its own.
        ASSERT_EQ(result.exit_code, 0) << c.name << result.err;
        const std::string html = testing::read_file(page);
        const auto heading = html.find("</h1>\n");
        ASSERT_NE(heading, std::string::npos) << c.name;
        // The 6 is the length of "</h1>" and its line break, so this takes the single line that
        // follows the heading.
        const std::string after =
            html.substr(heading + 6, html.find('\n', heading + 6) - heading - 6);
        if (c.period != nullptr) {
            EXPECT_EQ(after, c.period) << c.name;
        } else {
            // Without a period some other line follows the heading, so the whole page is searched.
            EXPECT_EQ(html.find("class=\"period\""), std::string::npos) << c.name;
        }
        // The pass of 10 December is in every one of these periods.
        EXPECT_NE(html.find("Kovács Győző"), std::string::npos) << c.name;
    }
}

// The pupil sees the same screens, pixel for pixel, whatever the teacher's language (numbers
// and texts do not take the locale's form).
TEST(PupilScreens, AreTheSameInHungarian) {
    // The waits have fractions, so numbers are read from the script as well as drawn on the
    // screens.
    const std::string script =
        "type Kovács Anna\nkey Enter\nsnapshot instruction.png\ntype k\nkey Enter\n"
        "wait 12.5\ntype Ag\nkey Enter\nsnapshot answer.png\nkey Enter\nwait 370.25\n"
        "type H\nkey Enter\nkey Enter\nsnapshot results.png\n";
    std::map<std::string, std::string> screens[2];
    // The empty map leaves the Hungarian environment as it is, so screens[0] is made in the C
    // locale and screens[1] in the Hungarian one.
    const std::map<std::string, std::string> languages[2] = {{{"LANG", "C"}}, {}};
    for (int i = 0; i < 2; ++i) {
        // A new folder for each run, so a snapshot the second run failed to write cannot be
        // mistaken for one from the first.
        TempDir dir;
        ProgramRun run = run_in(languages[i]);
        run.arguments = {"--headless", "--script", dir.write("pass.txt", script).string(),
                         "--config",
                         dir.write("z.conf", "RESTART_WORD = egy1\nQUIT_WORD = ketto2\n").string()};
        testing::run_program(run, dir.path());
        for (const char* name : {"instruction.png", "answer.png", "results.png"}) {
            screens[i][name] = testing::read_file(dir.path() / name);
            // Two empty files would be equal, so the comparison at the end means something only
            // after this check.
            EXPECT_FALSE(screens[i][name].empty()) << name;
        }
    }
    EXPECT_EQ(screens[0], screens[1]);
}

// In the Hungarian locale the messages are Hungarian; numbers keep their one form (the
// screen's numbers are formatted by the C library, which would otherwise write "0,5"), and so
// does the characters' category.
TEST(TeacherLanguage, SetsTheMessagesButNotTheNumbers) {
    const auto environment = testing::hungarian_environment();
    // This changes the test's own process and not a child's, because set_up_teacher_language is
    // called directly below.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    set_up_teacher_language(std::filesystem::path(ZUMPLEK_BINARY_DIR));
    // With a null pointer setlocale reports the setting without changing it. The result is copied
    // into a string, since a later call may overwrite the text it points to.
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    const std::string characters = std::setlocale(LC_CTYPE, nullptr);
    char number[16];
    std::snprintf(number, sizeof number, "%.7G", 0.5);
    const std::string hint = tr("Try 'zumplek --help' for the options.");
    // Set back before the checks, so the locale is plain again for later tests whatever the checks
    // find. Everything to be checked has been collected above.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(messages, "hu_HU.UTF-8");
    EXPECT_EQ(characters, "C");  // how the window's title is encoded depends on it
    EXPECT_STREQ(number, "0.5");
    EXPECT_EQ(hint, HUNGARIAN_HINT);
}

TEST(LocaleDir, IsTheBuildTreesOrTheInstalledOne) {
    TempDir dir;
    const auto bin = dir.path() / "usr" / "bin";
    std::filesystem::create_directories(bin);
    // No `locale` folder lies beside the program yet, so the path goes from usr/bin to its sibling
    // usr/share/locale, which need not exist: this test does not create it.
    EXPECT_EQ(locale_dir_for(bin), dir.path() / "usr" / "share" / "locale");
    // Once the folder lies beside the program, as in a build tree, it is preferred to the
    // installed one.
    std::filesystem::create_directories(bin / "locale");
    EXPECT_EQ(locale_dir_for(bin), bin / "locale");
}

}  // namespace
}  // namespace zumplek
