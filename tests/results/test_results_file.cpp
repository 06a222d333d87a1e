// The results file's rows: RFC 4180 cells with the formula guard, the row of a pass, and the
// appending writer: the header once, mode 0600, rows never glued to a cut-off one, and every
// failure told with the file and the cause.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/results/results_file.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(CsvCell, QuotesWhatMustBeQuotedAndGuardsFormulas) {
    struct Case {
        std::string cell;
        std::string written;
    };
    const Case cases[] = {
        {"Anna", "Anna"},
        {"", ""},
        {"Kovács Ödön", "Kovács Ödön"},
        {"Kiss, Anna", "\"Kiss, Anna\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"=1+1", "\"'=1+1\""},
        {"+36", "\"'+36\""},
        {"-Anna", "\"'-Anna\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tAnna", "\"'\tAnna\""},
        {"\rAnna", "\"'\rAnna\""},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        // A name that already begins with the guard keeps it: one more guard goes before it.
        {"'=x", "\"''=x\""},
        {"'Anna", "'Anna"},
        {"O'Brien", "O'Brien"},
        {"a=b", "a=b"},
        {"1-2", "1-2"},
        {" =x", " =x"},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_cell(c.cell), c.written) << c.cell;
}

PassRecord sample_pass() {
    PassRecord pass;
    pass.student_name = "Kovács, Ödön";
    pass.error_count = 3;
    pass.time_shown = "00:05:12"_t;
    pass.mark = 4;
    pass.answered_count = 30;
    pass.wrong_symbols = {"He"_t, "Cl"_t, "Au"_t};
    return pass;
}

TEST(CsvRow, HoldsThePassInTheHeadersOrder) {
    EXPECT_EQ(csv_row("2026-12-23T09:41:05", "Kovács, Győző", sample_pass(), "7.b"),
              "2026-12-23T09:41:05,\"Kovács, Győző\",3,00:05:12,4,30,no,He Cl Au,7.b\r\n");
    PassRecord time_up;
    time_up.student_name = "=cmd";
    time_up.error_count = 30;
    time_up.time_shown = "00:06:40"_t;
    time_up.mark = 1;
    time_up.answered_count = 0;
    time_up.time_up = TimeUp::yes;
    EXPECT_EQ(csv_row("2026-01-02T03:04:05", "=cmd", time_up, "-7"),
              "2026-01-02T03:04:05,\"'=cmd\",30,00:06:40,1,0,yes,,\"'-7\"\r\n");
}

TEST(LocalDateTime, IsIso8601ToTheSecond) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(local_date_time(1798018865), "2026-12-23T09:41:05");
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(local_date_time(1798018865), "2026-12-23T10:41:05");
    unsetenv("TZ");
    tzset();
}

const std::string ROW_A = "2026-12-23T09:41:05,Anna,0,00:04:00,5,30,no,,\r\n";
const std::string ROW_B = "2026-12-23T09:49:10,Béla,2,00:05:00,4,30,no,He Li,7.b\r\n";
const std::string HEADER(RESULTS_HEADER);

mode_t mode_of(const std::filesystem::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(AppendResultsRow, WritesTheHeaderOnlyIntoANewOrEmptyFile) {
    TempDir dir;
    const auto file = dir.path() / "r.csv";
    EXPECT_EQ(append_results_row(file, ROW_A), std::nullopt);
    EXPECT_EQ(append_results_row(file, ROW_B), std::nullopt);
    EXPECT_EQ(read_file(file), HEADER + ROW_A + ROW_B);

    const auto empty = dir.write("empty.csv", "");
    EXPECT_EQ(append_results_row(empty, ROW_B), std::nullopt);
    EXPECT_EQ(read_file(empty), HEADER + ROW_B);
}

TEST(AppendResultsRow, CreatesTheFileForItsOwnerOnlyAndNeverLoosensAMode) {
    TempDir dir;
    const mode_t old_mask = ::umask(0);  // even with nothing masked, the file is 0600
    const auto file = dir.path() / "r.csv";
    EXPECT_EQ(append_results_row(file, ROW_A), std::nullopt);
    EXPECT_EQ(mode_of(file), 0600u);

    const auto tighter = dir.write("tight.csv", HEADER);
    std::filesystem::permissions(
        tighter, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto shared = dir.write("shared.csv", HEADER);
    std::filesystem::permissions(shared, static_cast<std::filesystem::perms>(0640));
    EXPECT_EQ(append_results_row(tighter, ROW_A), std::nullopt);
    EXPECT_EQ(append_results_row(shared, ROW_A), std::nullopt);
    EXPECT_EQ(mode_of(tighter), 0600u);
    EXPECT_EQ(mode_of(shared), 0640u);  // the teacher's choice stands
    ::umask(old_mask);
}

TEST(AppendResultsRow, StartsANewLineAfterARowThatWasCutOff) {
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {HEADER + ROW_A, HEADER + ROW_A + ROW_B},
        {HEADER + "2026-12-23T09:45:00,Cil", HEADER + "2026-12-23T09:45:00,Cil\r\n" + ROW_B},
        {HEADER + "2026-12-23T09:45:00,Cili,1\r",
         HEADER + "2026-12-23T09:45:00,Cili,1\r\n" + ROW_B},
        // A line feed alone ends a line too, and files from before the class column take rows.
        {"date_time,name,errors,time,mark,answered,time_up,wrong_symbols\n",
         "date_time,name,errors,time,mark,answered,time_up,wrong_symbols\n" + ROW_B},
        {"\xEF\xBB\xBF" + HEADER, "\xEF\xBB\xBF" + HEADER + ROW_B},  // saved again by a spreadsheet
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto file = dir.write("r.csv", c.before);
        EXPECT_EQ(append_results_row(file, ROW_B), std::nullopt);
        EXPECT_EQ(read_file(file), c.after);
    }
}

TEST(AppendResultsRow, TellsWhyARowCannotBeWritten) {
    TempDir dir;
    const auto folder = dir.path() / "folder";
    std::filesystem::create_directories(folder);
    struct Case {
        std::filesystem::path file;
        std::string cause;
    };
    const Case cases[] = {
        {dir.path() / "missing" / "r.csv", "No such file or directory"},
        {folder, "it is not a regular file"},
        {"/dev/full", "it is not a regular file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(append_results_row(c.file, ROW_A), c.cause) << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(AppendResultsRow, AReadOnlyFileIsLeftAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only files";
    TempDir dir;
    const auto file = dir.write("r.csv", HEADER + ROW_A);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(append_results_row(file, ROW_B), "Permission denied");
    EXPECT_EQ(read_file(file), HEADER + ROW_A);
}

TEST(ResultsFile, RecordsWithTheLocalTimeOrNamesTheFileAndTheCause) {
    TempDir dir;
    setenv("TZ", "UTC", 1);
    tzset();
    std::ostringstream errors;
    ResultsFile good(
        dir.path() / "r.csv", errors, [] { return std::time_t{1798018865}; }, "7.b");
    EXPECT_TRUE(good.record(sample_pass()));
    EXPECT_EQ(read_file(dir.path() / "r.csv"),
              HEADER + csv_row("2026-12-23T09:41:05", "Kovács, Ödön", sample_pass(), "7.b"));
    EXPECT_EQ(errors.str(), "");

    const auto missing = dir.path() / "no" / "r.csv";
    ResultsFile bad(missing, errors);
    EXPECT_FALSE(bad.record(sample_pass()));
    EXPECT_EQ(errors.str(), "zumplek: cannot save the results in " + missing.string() +
                                ": No such file or directory\n");
    unsetenv("TZ");
    tzset();
}

// Only a results file, an empty file or no file at all takes rows: a file named by mistake
// stays exactly as it was, and the start check says the same as the writer.
TEST(AppendResultsRow, LeavesAFileThatIsNoResultsFileAlone) {
    TempDir dir;
    const std::string settings = "RESTART_WORD = pim\nQUIT_WORD = hoxa\nRESULTS_FILE = r.csv\n";
    const std::string cases[] = {
        settings,
        "root:x:0:0:root:/root:/bin/bash\n",
        "date_time,name,errors\r\n",                // a header of other columns
        std::string(RESULTS_HEADER.substr(0, 30)),  // a header cut short
        "\"date_time,name,errors,time,mark,answered,time_up,wrong_symbols\r\n",  // unclosed quote
    };
    for (const std::string& content : cases) {
        const auto file = dir.write("other.txt", content);
        EXPECT_EQ(results_file_problem(file),
                  "it is not a results file of zumplek (its first line is not the results header)")
            << content;
        EXPECT_EQ(append_results_row(file, ROW_A), results_file_problem(file)) << content;
        EXPECT_EQ(read_file(file), content);
    }
}

TEST(ResultsFileProblem, TellsAtStartWhatTheFirstRowWouldMeet) {
    TempDir dir;
    const auto folder = dir.path() / "folder";
    std::filesystem::create_directories(folder);
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path file;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {dir.path() / "new.csv", std::nullopt},
        {dir.write("empty.csv", ""), std::nullopt},
        {dir.write("old.csv", HEADER + ROW_A), std::nullopt},
        {dir.path() / "missing" / "r.csv", "its folder cannot be used: No such file or directory"},
        {dir.write("plain", "x") / "r.csv", "Not a directory"},
        {folder, "it is not a regular file"},
        {fifo, "it is not a regular file"},  // and the check does not wait for a writer
        {"/dev/null", "it is not a regular file"},
    };
    for (const Case& c : cases) EXPECT_EQ(results_file_problem(c.file), c.problem) << c.file;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.csv"));  // the check writes nothing
}

// Many programs finishing a pass at once on a file that does not exist yet: one header, and
// every row whole on a line of its own.
TEST(AppendResultsRow, ManyWritersAtOnceWriteOneHeaderAndWholeRows) {
    TempDir dir;
    const auto file = dir.path() / "r.csv";
    constexpr int WRITERS = 48;
    for (int round = 0; round < 5; ++round) {
        std::filesystem::remove(file);
        std::vector<pid_t> children;
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        for (int i = 0; i < WRITERS; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(start[1]);
                char go = 0;
                (void)!::read(start[0], &go, 1);  // all wait here, then start together
                _exit(append_results_row(file, ROW_B) ? 1 : 0);
            }
            children.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]);  // end of file for every child at once
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::string expected = HEADER;
        for (int i = 0; i < WRITERS; ++i) expected += ROW_B;
        EXPECT_EQ(read_file(file), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace zumplek
