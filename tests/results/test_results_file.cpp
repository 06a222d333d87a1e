// The results file's rows: RFC 4180 cells with the formula guard, the row of a pass, and the
// appending writer: the header once, mode 0600, rows never glued to a cut-off one, and every
// failure told with the file and the cause.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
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
        // Every row is one line: a line feed, which no typed name holds, is kept as a blank.
        {"two\r\nlines", "\"two\r lines\""},
        {"line\nfeed", "line feed"},
        {"\n-x", " -x"},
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
        // The header alone, its line end cut off, is a results file too.
        {HEADER.substr(0, HEADER.size() - 2), HEADER + ROW_B},
        {HEADER.substr(0, HEADER.size() - 1), HEADER + ROW_B},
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

// A row the file could not take is held back with its own time and goes in, in order and once,
// as soon as the file takes rows again: at a retry or before the next row.
TEST(ResultsFile, HoldsBackARowItCouldNotWriteAndWritesItFirstWhenItCan) {
    TempDir dir;
    setenv("TZ", "UTC", 1);
    tzset();
    std::time_t now = 1798018865;
    std::ostringstream errors;
    const auto file = dir.path() / "r.csv";
    std::filesystem::create_directory(file);  // a folder where the file should be: refused
    ResultsFile results(file, errors, [&] { return now; });
    PassRecord anna = sample_pass(), bela = sample_pass(), cili = sample_pass();
    anna.student_name = "Anna";
    bela.student_name = "Béla";
    cili.student_name = "Cili";
    EXPECT_FALSE(results.record(anna));
    now += 400;
    EXPECT_EQ(results.retry_unsaved(), 1u);
    EXPECT_FALSE(results.record(bela));
    EXPECT_EQ(results.unsaved_count(), 2u);
    const std::string told = errors.str();
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2);  // once a row

    std::filesystem::remove(file);
    EXPECT_EQ(results.retry_unsaved(), 0u);
    EXPECT_EQ(results.retry_unsaved(), 0u);  // nothing twice
    now += 400;
    EXPECT_TRUE(results.record(cili));
    EXPECT_EQ(read_file(file), HEADER + csv_row("2026-12-23T09:41:05", "Anna", anna) +
                                   csv_row("2026-12-23T09:47:45", "Béla", bela) +
                                   csv_row("2026-12-23T09:54:25", "Cili", cili));
    EXPECT_NE(
        errors.str().find("zumplek: 2 results held back are now saved in " + file.string() + "\n"),
        std::string::npos);
    unsetenv("TZ");
    tzset();
}

// Voiding appends a mark for the pass last recorded, after it; nothing written is rewritten,
// and a second void (or one before any pass) adds nothing.
TEST(ResultsFile, VoidsThePassLastRecordedByAMarkAfterIt) {
    TempDir dir;
    setenv("TZ", "UTC", 1);
    tzset();
    std::ostringstream errors;
    const auto file = dir.path() / "r.csv";
    ResultsFile results(
        file, errors, [] { return std::time_t{1798018865}; }, "7.b");
    results.void_last();
    EXPECT_FALSE(std::filesystem::exists(file));
    PassRecord guarded = sample_pass();
    guarded.student_name = "=Anna";
    EXPECT_TRUE(results.record(guarded));
    results.void_last();
    results.void_last();
    const std::string pass_row = csv_row("2026-12-23T09:41:05", "=Anna", guarded, "7.b");
    const std::string mark = void_mark_row("2026-12-23T09:41:05", "=Anna", "7.b");
    EXPECT_EQ(mark, "2026-12-23T09:41:05,\"'=Anna\",,,,,void,,7.b\r\n");
    EXPECT_EQ(read_file(file), HEADER + pass_row + mark);
    const auto rows = parse_csv(mark);
    ASSERT_EQ(rows.size(), 1u);
    const auto read = void_mark_of(rows[0]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->date_time, "2026-12-23T09:41:05");
    EXPECT_EQ(read->name, "=Anna");
    EXPECT_FALSE(void_mark_of(parse_csv(pass_row)[0]));
    // A reader made before void marks checks every row as a pass: the mark is a row that is not
    // one (skipped with its reason as a warning), and the pass before it still reads.
    const auto as_before = pass_of(rows[0]);
    ASSERT_TRUE(std::holds_alternative<std::string>(as_before));
    EXPECT_FALSE(std::get<std::string>(as_before).empty());
    EXPECT_TRUE(std::holds_alternative<ReportedPass>(pass_of(parse_csv(pass_row)[0])));
    EXPECT_EQ(errors.str(), "");
    unsetenv("TZ");
    tzset();
}

// At the end, the rows still held back go into a results file of their own beside the record,
// or into the data folder when not even that can be written there.
TEST(ResultsFile, RescuesTheRowsHeldBackIntoAFileOfTheirOwn) {
    TempDir dir;
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        const char* name;
        bool beside_refused;  // a folder stands where the rescue file beside the record would
    };
    for (const Case c : {Case{"beside", false}, Case{"data_folder", true}}) {
        const auto folder = dir.path() / c.name;
        std::filesystem::create_directories(folder / "data");
        const auto file = folder / "r.csv";
        std::filesystem::create_directory(file);
        const std::string name = "r-unsaved-20261223-094105.csv";
        if (c.beside_refused) std::filesystem::create_directory(folder / name);
        std::ostringstream errors;
        ResultsFile results(file, errors, [] { return std::time_t{1798018865}; });
        EXPECT_FALSE(results.record(sample_pass()));
        const RescuedRows rescued = results.rescue_unsaved(folder / "data");
        EXPECT_EQ(rescued.count, 1u) << c.name;
        const auto expected = c.beside_refused ? folder / "data" / name : folder / name;
        EXPECT_EQ(rescued.file, expected) << c.name;
        EXPECT_EQ(rescued.failures.size(), c.beside_refused ? 1u : 0u) << c.name;
        EXPECT_EQ(read_file(expected),
                  HEADER + csv_row("2026-12-23T09:41:05", "Kovács, Ödön", sample_pass()))
            << c.name;
        EXPECT_EQ(results.unsaved_count(), 0u);
    }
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
        {dir.write("cut.csv", HEADER.substr(0, HEADER.size() - 2)), std::nullopt},
        {dir.path() / "missing" / "r.csv", "its folder cannot be used: No such file or directory"},
        {dir.write("plain", "x") / "r.csv", "Not a directory"},
        {folder, "it is not a regular file"},
        {fifo, "it is not a regular file"},  // and the check does not wait for a writer
        {"/dev/null", "it is not a regular file"},
    };
    for (const Case& c : cases) EXPECT_EQ(results_file_problem(c.file), c.problem) << c.file;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.csv"));  // the check writes nothing
}

// A row whose names must be quoted and guarded: a cut anywhere in it leaves a quote open.
const std::string ROW_QUOTED =
    "2026-12-23T09:52:30,\"Anna \"\"Panni\"\" Kiss\",1,00:04:30,5,30,no,Fe,\"'-x\"\r\n";

// Appends under a file-size limit of `limit` bytes, as a full disk would cut the write, in a
// child of its own (the limit is the whole process's); returns what the writer said.
std::string append_under_limit(const std::filesystem::path& file, std::string_view row,
                               rlim_t limit) {
    int told[2];
    EXPECT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(told[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const std::string why = append_results_row(file, row).value_or("written");
        (void)!::write(told[1], why.data(), why.size());
        _exit(0);
    }
    ::close(told[1]);
    std::string why;
    char bytes[256];
    for (ssize_t got; (got = ::read(told[0], bytes, sizeof bytes)) > 0;) why.append(bytes, got);
    ::close(told[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return why;
}

// A write cut short at any byte (the disk full) is undone under the lock: no part of the row
// stays to spoil the rows after it.
TEST(AppendResultsRow, AWriteCutShortLeavesNoPartOfItsRow) {
    TempDir dir;
    const std::string before = HEADER + ROW_A;
    const auto file = dir.write("r.csv", before);
    for (std::size_t cut = 0; cut < ROW_QUOTED.size(); ++cut) {
        const std::string why = append_under_limit(file, ROW_QUOTED, before.size() + cut);
        EXPECT_EQ(why, cut == 0 ? "File too large"
                                : "only part of the row was written (is the disk full?)")
            << cut;
        ASSERT_EQ(read_file(file), before) << "cut at " << cut;
    }
    EXPECT_EQ(append_under_limit(file, ROW_QUOTED, RLIM_INFINITY), "written");
    EXPECT_EQ(read_file(file), before + ROW_QUOTED);
}

// The header and rows of exactly `size` bytes.
std::string results_of_size(std::size_t size) {
    const std::string before = "2026-12-23T09:41:05,";
    const std::string after = ",0,00:04:00,5,30,no,,\r\n";
    std::string text = HEADER;
    while (text.size() + before.size() + after.size() + 200 < size) {
        text += before + std::string(100, 'A') + after;
    }
    return text + before + std::string(size - text.size() - before.size() - after.size(), 'A') +
           after;
}

// A real full disk: a file system of two pages, the results file's page `cut` bytes short of
// full and the other page taken. The row is cut at that byte, inside its quoted name too, and
// undone; once there is room again the rows after it are whole. Runs in a child with a mount
// namespace of its own, which only root may make and a container may not give.
TEST(AppendResultsRow, AFullDiskLeavesNoPartOfARow) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root mounts a file system";
    TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=8k") != 0) {
            _exit(99);
        }
        const auto file = dir.path() / "r.csv";
        const auto fill = dir.path() / "fill";
        const long page = ::sysconf(_SC_PAGESIZE);
        for (std::size_t cut = 0; cut < ROW_QUOTED.size(); ++cut) {
            const std::string before = results_of_size(static_cast<std::size_t>(page) - cut);
            std::ofstream(file, std::ios::binary) << before;
            std::ofstream(fill, std::ios::binary) << std::string(static_cast<std::size_t>(page), 0);
            const std::string told = append_results_row(file, ROW_QUOTED).value_or("written");
            const std::string expected =
                cut == 0 ? "No space left on device"
                         : "only part of the row was written (is the disk full?)";
            if (told != expected || read_file(file) != before) {
                std::fprintf(stderr, "cut at %zu: %s\n", cut, told.c_str());
                _exit(1);
            }
            std::filesystem::remove(fill);
            for (const std::string& row : {ROW_QUOTED, ROW_B}) {
                if (append_results_row(file, row)) _exit(2);
            }
            if (read_file(file) != before + ROW_QUOTED + ROW_B) {
                std::fprintf(stderr, "cut at %zu: the rows after it are not whole\n", cut);
                _exit(3);
            }
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no file system of its own here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whether `process` waits for an flock ("N: -> FLOCK  ADVISORY  WRITE PID ..." in /proc/locks).
bool awaits_a_lock(pid_t process) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos &&
            line.find(" " + std::to_string(process) + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Another file renamed over the results file while a row waits for the lock (a teacher's copy
// put back, a sync tool): the row goes to the file the name gives now, not the one unlinked.
TEST(AppendResultsRow, ARowWaitingForTheLockGoesToTheFileThatNowHasTheName) {
    TempDir dir;
    const auto file = dir.write("r.csv", HEADER + ROW_A);
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const pid_t child = ::fork();
    if (child == 0) _exit(append_results_row(file, ROW_B) ? 1 : 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!awaits_a_lock(child) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto replacement = dir.write("new.csv", HEADER + ROW_QUOTED);
    std::filesystem::rename(replacement, file);
    ::flock(held, LOCK_UN);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(file), HEADER + ROW_QUOTED + ROW_B);
    EXPECT_EQ(read_file("/proc/self/fd/" + std::to_string(held)), HEADER + ROW_A);  // unlinked
    ::close(held);
}

// A link into a folder that does not exist (a share not mounted) stops the start as a missing
// folder does; a link to a file not made yet in a folder that exists is made there.
TEST(ResultsFileProblem, FollowsALinkToNothingToTheFolderItNames) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "share");
    std::filesystem::create_directories(dir.path() / "links");
    struct Case {
        const char* link;
        std::filesystem::path target;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"unmounted.csv", dir.path() / "stick" / "r.csv",
         "its folder cannot be used: No such file or directory"},
        {"relative.csv", "../stick/r.csv", "its folder cannot be used: No such file or directory"},
        {"in_a_file.csv", dir.write("plain", "x") / "r.csv", "Not a directory"},
        {"share.csv", dir.path() / "share" / "r.csv", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto link = dir.path() / "links" / c.link;
        std::filesystem::create_symlink(c.target, link);
        EXPECT_EQ(results_file_problem(link), c.problem) << c.link;
    }
    EXPECT_EQ(append_results_row(dir.path() / "links" / "share.csv", ROW_A), std::nullopt);
    EXPECT_EQ(read_file(dir.path() / "share" / "r.csv"), HEADER + ROW_A);
}

// What every account may change is no place for the pupils' results; a group may share them.
TEST(ResultsFileProblem, RefusesAFileOrFolderThatEveryAccountCanWrite) {
    TempDir dir;
    const auto place = [&](const char* folder, mode_t folder_mode, mode_t file_mode) {
        const auto file = dir.write(std::string(folder) + "/r.csv", HEADER + ROW_A);
        ::chmod(file.c_str(), file_mode);
        ::chmod(file.parent_path().c_str(), folder_mode);
        return file;
    };
    const std::string open_file =
        "every account can write it; share it through a group instead (chmod o-w)";
    const std::string open_folder =
        "every account can write its folder, so any of them could replace the file; share the "
        "folder through a group instead (chmod o-w)";
    struct Case {
        std::filesystem::path file;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {place("own", 0700, 0600), std::nullopt},
        {place("lab", 02770, 0660), std::nullopt},  // shared on purpose through a group
        {place("any_file", 0755, 0666), open_file},
        {place("any_folder", 0777, 0600), open_folder},
        {dir.path() / "any_folder" / "new.csv", open_folder},
        {place("sticky", 01777, 0600), std::nullopt},  // only its owner may rename it there
        {place("sticky_any_file", 01777, 0646), open_file},
    };
    for (const Case& c : cases) {
        const std::string before = read_file(c.file);
        EXPECT_EQ(results_file_problem(c.file), c.problem) << c.file;
        EXPECT_EQ(append_results_row(c.file, ROW_B), c.problem) << c.file;
        if (c.problem) {
            EXPECT_EQ(read_file(c.file), before) << c.file;
        }
    }
}

TEST(ResultsFileWarning, WarnsWhenEveryAccountCanRead) {
    TempDir dir;
    const auto file = dir.write("r.csv", HEADER);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(results_file_warning(file),
              "every account can read it, and with it the pupils' names (chmod o-r stops that)");
    ::chmod(file.c_str(), 0640);
    EXPECT_EQ(results_file_warning(file), std::nullopt);
    EXPECT_EQ(results_file_warning(dir.path() / "new.csv"), std::nullopt);
}

// A new file is its owner's alone, or also its group's in a set-group-ID folder (the lab's
// shared folder), whatever the umask.
TEST(AppendResultsRow, CreatesAFileForItsGroupInASetGroupIdFolder) {
    TempDir dir;
    const mode_t old_mask = ::umask(022);
    const auto lab = dir.path() / "lab";
    std::filesystem::create_directory(lab);
    ::chmod(lab.c_str(), 02770);
    EXPECT_EQ(append_results_row(lab / "r.csv", ROW_A), std::nullopt);
    EXPECT_EQ(mode_of(lab / "r.csv"), 0660u);
    EXPECT_EQ(append_results_row(dir.path() / "r.csv", ROW_A), std::nullopt);
    EXPECT_EQ(mode_of(dir.path() / "r.csv"), 0600u);
    ::umask(old_mask);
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
