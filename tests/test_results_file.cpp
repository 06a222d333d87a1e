// The results file's rows: RFC 4180 cells with the formula guard, the row of a pass, and the
// appending writer: the header once, mode 0600, rows never glued to a cut-off one, and every
// failure told with the file and the cause.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/results_file.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::read_file;
using testing::TempDir;

// Only the start of a cell decides whether it is guarded: one of = + - @, a tab or a carriage
// return there brings an apostrophe in front and quotes around the whole cell. So =1+1 becomes
// '=1+1 inside quotes, while a=b, 1-2 and a formula behind a space stay as they are.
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

// The comma in the name makes the row need quotes, and time_up keeps its default, which the row
// shows as "no".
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

// The wrong symbols share the last cell, parted by spaces. Without wrong symbols that cell is
// empty but its comma stays, so a row has eight cells in both cases.
TEST(CsvRow, HoldsThePassInTheHeadersOrder) {
    EXPECT_EQ(csv_row("2026-12-23T09:41:05", sample_pass()),
              "2026-12-23T09:41:05,\"Kovács, Ödön\",3,00:05:12,4,30,no,He Cl Au\r\n");
    PassRecord time_up;
    time_up.student_name = "=cmd";
    time_up.error_count = 30;
    time_up.time_shown = "00:06:40"_t;
    time_up.mark = 1;
    time_up.answered_count = 0;
    time_up.time_up = TimeUp::yes;
    EXPECT_EQ(csv_row("2026-01-02T03:04:05", time_up),
              "2026-01-02T03:04:05,\"'=cmd\",30,00:06:40,1,0,yes,\r\n");
}

// The same instant is formatted in two zones. In the POSIX form of TZ the sign counts westward, so
// CET-1 is one hour ahead of UTC: 09:41:05 becomes 10:41:05. TZ belongs to the whole process,
// hence tzset after each change and the unsetenv at the end.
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

const std::string ROW_A = "2026-12-23T09:41:05,Anna,0,00:04:00,5,30,no,\r\n";
const std::string ROW_B = "2026-12-23T09:49:10,Béla,2,00:05:00,4,30,no,He Li\r\n";
const std::string HEADER(RESULTS_HEADER);

// Keeps the permission bits and drops the file type, so the result compares directly with 0600.
// When stat fails the test is marked as failed and the zeroed status gives mode 0.
mode_t mode_of(const std::filesystem::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// The second append finds the header in place and adds only its row. A file that exists with no
// bytes counts as new.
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
    // With the mask at 0 the helper makes files wider than these cases need, so each mode is set
    // outright afterwards. Appending must leave 0640 alone and not narrow it to 0600.
    const auto shared = dir.write("shared.csv", HEADER);
    std::filesystem::permissions(shared, static_cast<std::filesystem::perms>(0640));
    EXPECT_EQ(append_results_row(tighter, ROW_A), std::nullopt);
    EXPECT_EQ(append_results_row(shared, ROW_A), std::nullopt);
    EXPECT_EQ(mode_of(tighter), 0600u);
    EXPECT_EQ(mode_of(shared), 0640u);  // the teacher's choice stands
    ::umask(old_mask);
}

// The cut-off row is kept and only its line end is completed. Text without any end gets CR LF, a
// last CR gets just the LF, and a file already ending in a line feed gets nothing, so no blank
// line appears.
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
        {"date_time,name\n", "date_time,name\n" + ROW_B},  // a line feed alone ends a line too
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that no earlier r.csv is appended to.
        TempDir dir;
        const auto file = dir.write("r.csv", c.before);
        EXPECT_EQ(append_results_row(file, ROW_B), std::nullopt);
        EXPECT_EQ(read_file(file), c.after);
    }
}

// A failed append returns the system's text for the error, a successful one returns nothing.
// /dev/full covers the late failure: it opens normally and refuses the bytes only when they are
// written.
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
        {folder, "Is a directory"},
        {"/dev/full", "No space left on device"},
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
    // Only the file loses its write permission. Its folder stays writable, which is what lets
    // TempDir delete the file at the end.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(append_results_row(file, ROW_B), "Permission denied");
    EXPECT_EQ(read_file(file), HEADER + ROW_A);
}

TEST(ResultsFile, RecordsWithTheLocalTimeOrNamesTheFileAndTheCause) {
    TempDir dir;
    setenv("TZ", "UTC", 1);
    tzset();
    std::ostringstream errors;
    // The clock is passed in, so the time in the row is known beforehand. The expected row is
    // built with csv_row, whose exact text the CsvRow test pins down.
    ResultsFile good(dir.path() / "r.csv", errors, [] { return std::time_t{1798018865}; });
    EXPECT_TRUE(good.record(sample_pass()));
    EXPECT_EQ(read_file(dir.path() / "r.csv"),
              HEADER + csv_row("2026-12-23T09:41:05", sample_pass()));
    EXPECT_EQ(errors.str(), "");

    const auto missing = dir.path() / "no" / "r.csv";
    // No clock is given here: the time never shows, because the folder "no" does not exist and no
    // row is written. The stream still had to be empty before this, as the message is compared
    // with its whole content.
    ResultsFile bad(missing, errors);
    EXPECT_FALSE(bad.record(sample_pass()));
    EXPECT_EQ(errors.str(), "zumplek: cannot save the results in " + missing.string() +
                                ": No such file or directory\n");
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace zumplek
