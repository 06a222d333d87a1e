// The results record through the built program: a row per pass however often the screen is
// drawn again, rows appended run after run, a file that cannot be written told on standard
// error while the drill goes on, and `zumplek --report` on what the drill wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/report/results_report.hpp"
#include "app/results/results_file.hpp"
#include "app/results/row_format.hpp"
#include "support/element_symbols.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::read_file;
using testing::TempDir;
using Cells = std::vector<std::string>;

constexpr const char* RESTART = "ujra7";
constexpr const char* QUIT = "vege9";

// One pupil's pass: `name`, the start key, and the 30 answers, those of `wrong` mistyped.
std::string pass_script(const std::string& name, const std::vector<int>& wrong) {
    std::string script = "type " + name + "\nkey Enter\ntype k\nkey Enter\n";
    for (int question = 1; question <= 30; ++question) {
        const bool is_wrong = std::find(wrong.begin(), wrong.end(), question) != wrong.end();
        script += std::string("type ") +
                  (is_wrong ? "x" : testing::ALL_SYMBOLS[static_cast<std::size_t>(question - 1)]) +
                  "\nkey Enter\nkey Enter\n";
    }
    return script;
}

// One typed line and Enter; Enter alone for the empty line.
std::string line(const std::string& typed) {
    return (typed.empty() ? "" : "type " + typed + "\n") + "key Enter\n";
}

class ResultsProgram : public ::testing::Test {
protected:
    // The headless program playing `script` with the words and RESULTS_FILE = `results`.
    ProgramResult play(const std::string& script, const std::string& results,
                       const std::string& more_settings = "") {
        const auto config = dir_.write(
            "conf/words.conf", std::string("RESTART_WORD = ") + RESTART + "\nQUIT_WORD = " + QUIT +
                                   "\nRESULTS_FILE = " + results + "\n" + more_settings);
        ProgramRun run;
        run.arguments = {"--headless", "--script", dir_.write("script.txt", script).string(),
                         "--config", config.string()};
        run.environment = environment();
        return testing::run_program(run, dir_.path());
    }
    std::map<std::string, std::string> environment() const {
        return {{"HOME", (dir_.path() / "home").string()},
                {"XDG_DATA_HOME", (dir_.path() / "data").string()}};
    }
    ProgramResult report(std::vector<std::string> arguments) {
        ProgramRun run;
        run.arguments = std::move(arguments);
        return testing::run_program(run, dir_.path());
    }
    static void expect_no_word(const std::string& output) {
        for (const char* word : {RESTART, QUIT}) {
            EXPECT_EQ(output.find(word), std::string::npos) << word;
        }
    }

    TempDir dir_;
};

TEST_F(ResultsProgram, WritesOneRowAPassInTheDataFolderWithTheClass) {
    // Anna's results drawn three times; then Béla, whose time runs out; then the quit word.
    const std::string script = pass_script("Anna", {2, 17}) + "wait 30\n" + line("xyz") +
                               "wait 30\n" + line("") + line(RESTART) +
                               "type Béla\nkey Enter\ntype k\nkey Enter\n" + "wait 400\n" +
                               line("H") + "key Enter\nkey Enter\n" + line(QUIT) + "key Enter\n";
    const ProgramResult result = play(script, "results.csv", "CLASS = 7.b\n");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto file = dir_.path() / "data" / "zumplek" / "results.csv";  // relative: data folder
    const std::string content = read_file(file);
    expect_no_word(content + result.out + result.err);

    EXPECT_TRUE(content.starts_with(RESULTS_HEADER)) << content;
    std::vector<CsvRow> rows = parse_csv(content);
    ASSERT_EQ(rows.size(), 3u) << content;  // the header and one row per pass
    // The local date and time in the form 2026-12-23T09:41:05 (d: a digit).
    const auto is_date_time = [](const std::string& cell) {
        const std::string shape = "dddd-dd-ddTdd:dd:dd";
        if (cell.size() != shape.size()) return false;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            const bool digit = cell[i] >= '0' && cell[i] <= '9';
            if (shape[i] == 'd' ? !digit : cell[i] != shape[i]) return false;
        }
        return true;
    };
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].cells.size(), 9u);
        EXPECT_TRUE(is_date_time(rows[i].cells[0])) << rows[i].cells[0];
    }
    // The time of the first drawing, not of the redraws half a minute and a minute later.
    EXPECT_TRUE(rows[1].cells[3].starts_with("00:00:0")) << rows[1].cells[3];
    rows[1].cells[3] = "(time)";
    EXPECT_EQ(Cells(rows[1].cells.begin() + 1, rows[1].cells.end()),
              (Cells{"Anna", "2", "(time)", "4", "30", "no", "He Cl", "7.b"}));
    EXPECT_EQ(Cells(rows[2].cells.begin() + 1, rows[2].cells.end()),
              (Cells{"Béla", "29", "00:06:40", "1", "1", "yes", "", "7.b"}));
}

TEST_F(ResultsProgram, AppendsRunAfterRunUnderOneHeader) {
    const std::string results = (dir_.path() / "r.csv").string();
    for (const char* name : {"Anna", "Béla"}) {
        const ProgramResult result =
            play(pass_script(name, {1}) + line(QUIT) + "key Enter\n", results);
        EXPECT_EQ(result.exit_code, 0) << result.err;
    }
    const std::string content = read_file(results);
    EXPECT_EQ(content.find(RESULTS_HEADER), 0u);
    EXPECT_EQ(content.find(RESULTS_HEADER, 1), std::string::npos);
    EXPECT_EQ(parse_csv(content).size(), 3u);
}

TEST_F(ResultsProgram, TakesAPathFromHomeAndGivesTheClassOnlyWhenSet) {
    const std::string script = pass_script("Anna", {1}) + line(QUIT) + "key Enter\n";
    std::filesystem::create_directories(dir_.path() / "home");
    const ProgramResult result = play(script, "~/eredmenyek.csv");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<CsvRow> rows = parse_csv(read_file(dir_.path() / "home" / "eredmenyek.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].cells.back(), "");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "~"));
}

// A results file that could not take the first row stops the start, naming the path and the
// cause, before any pupil sits down; the file named stays as it was.
TEST_F(ResultsProgram, ABadResultsFileStopsTheStartWithItsPathAndCause) {
    const auto fifo = dir_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n";
    const auto other = dir_.write("passwd", passwd);
    // A link into a share that is not mounted, and a file that every account may write.
    const auto dangling = dir_.path() / "dangling.csv";
    std::filesystem::create_symlink(dir_.path() / "unmounted" / "r.csv", dangling);
    const auto open_to_all = dir_.write("open.csv", RESULTS_HEADER);
    ::chmod(open_to_all.c_str(), 0666);
    const std::string not_results =
        "it is not a results file of zumplek (its first line is not the results header)";
    struct Case {
        std::string written;
        std::filesystem::path path;
        std::string cause;
    };
    const Case cases[] = {
        {(dir_.path() / "no such folder" / "r.csv").string(),
         dir_.path() / "no such folder" / "r.csv",
         "its folder cannot be used: No such file or directory"},
        {(dir_.path() / "conf" / "words.conf").string(), dir_.path() / "conf" / "words.conf",
         not_results},
        {other.string(), other, not_results},
        {dangling.string(), dangling, "its folder cannot be used: No such file or directory"},
        {open_to_all.string(), open_to_all,
         "every account can write it; share it through a group instead (chmod o-w)"},
        {dir_.path().string() + "/conf", dir_.path() / "conf", "it is not a regular file"},
        {fifo.string(), fifo, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = play(pass_script("Anna", {}), c.written);
        EXPECT_EQ(result.exit_code, 1) << c.written;
        EXPECT_EQ(result.out, "") << c.written;
        EXPECT_EQ(result.err, "zumplek: RESULTS_FILE " + c.path.string() + ": " + c.cause + "\n");
    }
    EXPECT_EQ(read_file(other), passwd);
    EXPECT_TRUE(read_file(dir_.path() / "conf" / "words.conf").ends_with(fifo.string() + "\n"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "no such folder"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "unmounted"));
    EXPECT_EQ(read_file(open_to_all), RESULTS_HEADER);
}

// Files the drill takes and writes to: the header alone with its line end cut off (as the
// report takes it too), and a file every account can read, which is warned of at start.
TEST_F(ResultsProgram, TakesAHeaderWithoutItsLineEndAndWarnsOfAFileEveryoneCanRead) {
    const std::string header(RESULTS_HEADER);
    struct Case {
        const char* what;
        std::string content;
        mode_t mode;
        std::string warning;
    };
    const Case cases[] = {
        {"header without CRLF", header.substr(0, header.size() - 2), 0600, ""},
        {"header without LF", header.substr(0, header.size() - 1), 0600, ""},
        {"readable by all", header, 0644,
         "every account can read it, and with it the pupils' names (chmod o-r stops that)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir_.write("r.csv", c.content);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(report({"--report", file.string()}).exit_code, 0);
        const ProgramResult result =
            play(pass_script("Anna", {}) + line(QUIT) + "key Enter\n", file.string());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, c.warning.empty() ? ""
                                                : "zumplek: warning: RESULTS_FILE " +
                                                      file.string() + ": " + c.warning + "\n");
        const std::vector<CsvRow> rows = parse_csv(read_file(file));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_TRUE(is_results_header(rows[0]));
        EXPECT_EQ(rows[1].cells.at(1), "Anna");
        EXPECT_TRUE(std::holds_alternative<ReportedPass>(pass_of(rows[1])));
    }
}

TEST_F(ResultsProgram, TheReportReadsWhatTheDrillWrote) {
    const std::string script = pass_script("Anna", {2, 17}) + line(RESTART) +
                               pass_script("Béla", {17}) + line(QUIT) + "key Enter\n";
    ASSERT_EQ(play(script, "r.csv").exit_code, 0);
    const std::string file = (dir_.path() / "data" / "zumplek" / "r.csv").string();
    const ProgramResult result = report({"--report", file});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("\nPasses: 2\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Answered wrong most often\n  Cl  2\n  He  1\n"), std::string::npos)
        << result.out;
    expect_no_word(result.out);
}

TEST_F(ResultsProgram, TheReportsExitCodes) {
    const ProgramResult missing = report({"--report", (dir_.path() / "absent.csv").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("absent.csv: cannot be read: No such file or directory"),
              std::string::npos);
    const ProgramResult mixed = report({"--report", "r.csv", "--config", "c.conf"});
    EXPECT_EQ(mixed.exit_code, 2);
    EXPECT_EQ(mixed.err,
              "zumplek: --report cannot go with --config\nTry 'zumplek --help' for the options.\n");
}

// A row that fails during the lesson (here the file size limit, with its signal ignored, so
// that the write itself fails) is told for each pupil, and the drill goes on to the end; at the
// quit word the rows held back go into a rescue file beside the record, named for the teacher.
TEST_F(ResultsProgram, ARowThatCannotBeWrittenDuringTheLessonIsToldAndTheDrillGoesOn) {
    const std::string script = pass_script("Anna", {}) + line(RESTART) + pass_script("Béla", {}) +
                               line(QUIT) + "key Enter\n";
    const auto config =
        dir_.write("conf/words.conf", std::string("RESTART_WORD = ") + RESTART +
                                          "\nQUIT_WORD = " + QUIT + "\nRESULTS_FILE = ~/r.csv\n");
    // A results file already past the limit of 512 bytes; what the program prints stays below.
    std::string full(RESULTS_HEADER);
    while (full.size() <= 512) full += "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,,7.b\r\n";
    const auto results = dir_.write("home/r.csv", full);
    std::filesystem::permissions(
        results, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ProgramRun run;
    run.program = "/bin/sh";  // only to limit the file size and ignore SIGXFSZ
    run.arguments = {"-c",
                     "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"",
                     testing::PROGRAM.string(),
                     "--headless",
                     "--script",
                     dir_.write("script.txt", script).string(),
                     "--config",
                     config.string()};
    run.environment = environment();
    const ProgramResult result = testing::run_program(run, dir_.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::string told = "zumplek: cannot save the results in " +
                             (dir_.path() / "home" / "r.csv").string() + ": File too large\n";
    ASSERT_EQ(result.err.rfind(told + told, 0), 0u) << result.err;  // both passes were told
    const std::string rescue_told = result.err.substr(2 * told.size());
    const std::string kept =
        "zumplek: 2 results could not be saved in " + results.string() + "; they are kept in ";
    ASSERT_EQ(rescue_told.rfind(kept, 0), 0u) << rescue_told;
    const std::filesystem::path rescue =
        rescue_told.substr(kept.size(), rescue_told.size() - kept.size() - 1);
    EXPECT_EQ(rescue.parent_path(), results.parent_path());
    EXPECT_TRUE(rescue.filename().string().starts_with("r-unsaved-")) << rescue;
    const std::string rows = read_file(rescue);
    EXPECT_TRUE(rows.starts_with(RESULTS_HEADER)) << rows;
    const auto anna = rows.find(",Anna,"), bela = rows.find(",Béla,");
    EXPECT_NE(anna, std::string::npos) << rows;
    EXPECT_NE(bela, std::string::npos) << rows;
    EXPECT_LT(anna, bela);
    EXPECT_EQ(result.out, "\n\nSTOP in module ZUMPLEK  at address 1F4A:03C6\n");
    EXPECT_EQ(read_file(results), full);
}

// A page that cannot be written whole (the file size limit here, as a full disk would) ends
// with 1 and leaves neither a part of it nor its temporary file; an old page stays as it was.
TEST_F(ResultsProgram, APageThatCannotBeWrittenWholeLeavesTheOldOne) {
    std::string content(RESULTS_HEADER);
    for (int i = 0; i < 100; ++i) content += "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,,7.b\r\n";
    const auto results = dir_.write("r.csv", content);
    const auto page = dir_.write("pages/p.html", "old page");
    ProgramRun run;
    run.program = "/bin/sh";  // only to limit the file size and ignore SIGXFSZ
    run.arguments = {"-c",
                     "ulimit -f 8; trap '' XFSZ; exec \"$0\" \"$@\" >/dev/null",
                     testing::PROGRAM.string(),
                     "--report",
                     results.string(),
                     "--html",
                     page.string()};
    const ProgramResult result = testing::run_program(run, dir_.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "zumplek: cannot write the page " + page.string() + ": File too large\n");
    EXPECT_EQ(read_file(page), "old page");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(page.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ResultsProgram, TheReportReadsStandardInputAsDash) {
    ProgramRun run;
    run.arguments = {"--report", "-"};
    run.stdin_path =
        dir_.write("in.csv", std::string(RESULTS_HEADER) +
                                 "2026-12-23T09:41:05,Anna,1,00:04:10,5,30,no,He,7.b\r\n")
            .string();
    const ProgramResult result = testing::run_program(run, dir_.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("\nPasses: 1\n"), std::string::npos) << result.out;

    // The page is never written over the file that standard input is, by whatever name.
    const std::string results = read_file(run.stdin_path);
    const std::filesystem::path other_name = dir_.path() / "same.csv";
    std::filesystem::create_hard_link(run.stdin_path, other_name);
    for (const std::filesystem::path& page : {std::filesystem::path(run.stdin_path), other_name}) {
        run.arguments = {"--report", "-", "--html", page.string()};
        const ProgramResult same = testing::run_program(run, dir_.path());
        EXPECT_EQ(same.exit_code, 1) << page;
        EXPECT_EQ(same.err, "zumplek: " + page.string() +
                                ": the page cannot be written over the results file\n");
        EXPECT_EQ(read_file(run.stdin_path), results);
    }
}

TEST_F(ResultsProgram, AReportThatCannotBeWrittenEndsWithOne) {
    std::string content(RESULTS_HEADER);
    for (int i = 0; i < 20000; ++i)
        content += "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,,7.b\r\n";
    const auto file = dir_.write("r.csv", content);
    ProgramRun run;
    run.program = "/bin/sh";  // only to put standard output on the full device
    run.arguments = {"-c", "exec \"$0\" --report \"$1\" >/dev/full", testing::PROGRAM.string(),
                     file.string()};
    const ProgramResult result = testing::run_program(run, dir_.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "zumplek: cannot write the report: No space left on device\n");
}

}  // namespace
}  // namespace zumplek
