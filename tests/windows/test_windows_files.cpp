// The Windows build's files, run under Windows (or Wine): names in UTF-16 with Ő and Ádám,
// reading and the safe replace, the results file's lock and append by two processes at once,
// the user's folders from the environment, and the same messages as the Linux build gives.
#include <windows.h>
// The headers below need windows.h before them.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/results/results_file.hpp"
#include "app/results/results_file_rules.hpp"
#include "app/results/results_path.hpp"
#include "app/results/row_format.hpp"
#include "app/settings/settings_file.hpp"
#include "platform/files/environment.hpp"
#include "platform/files/input_file.hpp"
#include "platform/files/output_file.hpp"
#include "platform/files/utf8_path.hpp"

namespace zumplek {
namespace {

namespace fs = std::filesystem;

// UTF-8 spelt out, so that the test means the same whatever the compiler takes its source as.
const std::string A_ACUTE = "\xc3\x81";           // Á
const std::string O_DOUBLE = "\xc5\x90";          // Ő
// The d stands in a literal of its own: written straight after \x81 it would be read as one more
// hex digit of that escape. The m can follow \xa1 because it is no hex digit.
const std::string ADAM = A_ACUTE + "d\xc3\xa1m";  // Ádám

// A fresh folder under the temporary folder, its name holding Ő and Ádám, removed at the end.
class Folder {
public:
    // The process id keeps test programs running side by side apart, and the attempt number moves
    // on when a name is already taken. If all hundred names fail, `path_` stays empty.
    Folder() {
        const fs::path base = fs::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path tried = base / utf8_path("zumplek " + ADAM + " " + O_DOUBLE + "-" +
                                                    std::to_string(GetCurrentProcessId()) + "-" +
                                                    std::to_string(attempt));
            // CreateDirectoryW fails on a name that exists, so `path_` is only ever a folder this
            // object made itself, and setting it ends the loop.
            if (CreateDirectoryW(tried.c_str(), nullptr)) path_ = tried;
        }
        if (path_.empty()) {
            // ADD_FAILURE and not an ASSERT, because a constructor cannot hold a fatal assertion,
            // which returns from the function it stands in.
            ADD_FAILURE() << "cannot make a temporary folder in " << utf8_text(base) << ": error "
                          << GetLastError();
        }
    }
    // Read-only attributes, which some tests set on purpose, are cleared first, since Windows
    // refuses to delete a read-only file. The error code keeps a failed removal from throwing out
    // of the destructor.
    ~Folder() {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other object is still
    // using it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Binary mode keeps "\r\n" as two bytes, so the tests can compare line ends exactly. A file that
// cannot be opened gives an empty string, so a check against expected text fails then too.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// code under test opens it. An existing file is emptied first.
void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Lists the folder itself and not its subfolders, in no promised order. The tests therefore
// compare it with a single name or use only its size; a leftover temporary shows as one name too
// many.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(utf8_text(entry.path().filename()));
    return names;
}

// The comma after the number keeps one row from being the start of another: "Pupil 1," does not
// begin "Pupil 10,". The two-process test relies on this when it matches rows with starts_with.
std::string row(int number) {
    return "2026-12-25T08:00:00,Pupil " + std::to_string(number) + ",1,2,3\r\n";
}

TEST(WindowsNames, AFileNamedWithOAndAdamIsWrittenReadAndKnownByItsUtf8Name) {
    Folder folder;
    const std::string name = utf8_text(folder.path() / utf8_path(O_DOUBLE + ".txt"));
    OutputFile out(name, "the test file");
    out.write(ADAM + "\n");
    out.commit();
    // The name on the disk is the UTF-16 one, not the UTF-8 bytes taken one by one.
    EXPECT_TRUE(fs::exists(folder.path() / fs::path(L"\u0150.txt")));
    InputFile in(name);
    EXPECT_EQ(in.read_all(SETTINGS_SIZE_LIMIT), ADAM + "\n");
    EXPECT_EQ(identity_of(name), in.identity());
    // The equality above would not by itself show that the file was identified at all; here an
    // identity must be there.
    EXPECT_NE(identity_of(name), std::nullopt);
}

TEST(WindowsInput, TellsAMissingFileAFolderAndADeviceApart) {
    Folder folder;
    struct Case {
        std::string path;
        InputFileError::Kind kind;
        std::string cause;
    };
    // Windows has separate error codes for a missing file and for a missing folder on the way to
    // it; the first two cases demand the same kind and the same text for both.
    const Case cases[] = {
        {utf8_text(folder.path() / "absent.conf"), InputFileError::Kind::missing,
         "No such file or directory"},
        {utf8_text(folder.path() / "absent" / "x.conf"), InputFileError::Kind::missing,
         "No such file or directory"},
        {utf8_text(folder.path()), InputFileError::Kind::refused, "it is a folder, not a file"},
        {"NUL", InputFileError::Kind::refused, "it is a device, not a regular file"},
    };
    // The constructor itself has to throw. ADD_FAILURE lets the loop go on, so one file wrongly
    // opened does not hide the results of the other cases.
    for (const Case& c : cases) {
        try {
            InputFile in(c.path);
            ADD_FAILURE() << c.path << " was opened";
        } catch (const InputFileError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.path;
            EXPECT_EQ(std::string(error.what()), c.cause) << c.path;
        }
    }
}

TEST(WindowsReplace, CommitReplacesTheWholeFileAndLeavesNoTemporary) {
    Folder folder;
    const fs::path target = folder.path() / utf8_path(ADAM + ".csv");
    write_bytes(target, "old content\n");
    {
        OutputFile out(utf8_text(target), "the file");
        out.write("new ");
        // Overwrites bytes already written without moving the place where write goes on: "new "
        // becomes "NEW ", and the next write still lands after the space, which gives "NEW
        // content".
        out.write_at(0, "NEW");
        out.write("content\n");
        // Until the commit the old file is whole.
        EXPECT_EQ(read_bytes(target), "old content\n");
        out.commit();
    }
    EXPECT_EQ(read_bytes(target), "NEW content\n");
    // The whole listing is compared, so a temporary under any name would fail this.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{ADAM + ".csv"});
}

TEST(WindowsReplace, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
    Folder folder;
    const fs::path target = folder.path() / "kept.txt";
    write_bytes(target, "kept\n");
    {
        // The inner block makes the destructor run before the checks. Without a commit it has to
        // drop both the written bytes and the temporary that held them.
        OutputFile out(utf8_text(target), "the file");
        out.write("lost\n");
    }  // never committed
    EXPECT_EQ(read_bytes(target), "kept\n");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"kept.txt"});
}

TEST(WindowsReplace, ANewFileIsMadeWhereNoneWas) {
    Folder folder;
    const fs::path target = folder.path() / utf8_path(O_DOUBLE);
    // Declared after `folder`, so it is destroyed first and holds nothing open when the folder is
    // removed.
    OutputFile out(utf8_text(target), "the file");
    out.write("first\n");
    out.commit();
    EXPECT_EQ(read_bytes(target), "first\n");
}

TEST(WindowsReplace, RefusesAReadOnlyFileAndAFolderAndTouchesNeither) {
    Folder folder;
    const fs::path read_only = folder.path() / "read-only.txt";
    write_bytes(read_only, "as it was\n");
    ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
    const fs::path sub = folder.path() / "sub";
    fs::create_directory(sub);
    struct Case {
        fs::path target;
        std::string cause;
    };
    const Case cases[] = {{read_only, "Permission denied"}, {sub, "it is a folder"}};
    // The constructor, the write and the commit share one try block, because the test leaves open
    // which of them refuses. For the folder the full message ends in "sub: it is a folder", while
    // unwritable_reason must give "it is a folder" alone, without writing anything.
    for (const Case& c : cases) {
        const std::string shown = utf8_text(c.target);
        try {
            OutputFile out(shown, "the file");
            out.write("new\n");
            out.commit();
            ADD_FAILURE() << shown << " was written";
        } catch (const OutputFileError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot write the file " + shown + ": " + c.cause);
        }
        EXPECT_EQ(unwritable_reason(shown), c.cause) << shown;
    }
    EXPECT_EQ(read_bytes(read_only), "as it was\n");
    EXPECT_TRUE(fs::is_directory(sub));
}

TEST(WindowsReplace, AStaleTemporaryIsRemovedAndALiveOneIsNot) {
    Folder folder;
    const fs::path target = folder.path() / "page.html";
    // A temporary left by a writer that died a while ago, and one being written right now.
    const fs::path stale = folder.path() / ".page.html.deadbeef";
    write_bytes(stale, "left behind");
    // FILE_WRITE_ATTRIBUTES is all that SetFileTime needs. The share mode of 0 shuts out other
    // opens, so the handle must be closed before the writers below can deal with the file.
    const HANDLE old =
        CreateFileW(stale.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    FILETIME long_ago{};
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so 1, 0, 1 is
    // the first day of the first month.
    SYSTEMTIME then{2026, 1, 0, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&then, &long_ago);
    // Only the last write time is moved back; the creation time stays at the present, so it is by
    // its last write that the file looks old.
    SetFileTime(old, nullptr, nullptr, &long_ago);
    CloseHandle(old);
    // Two writers are open for the same target at once, so each needs a temporary of its own. The
    // commit of `next` must not take away the one that `live` is still writing.
    OutputFile live(utf8_text(target), "the page");
    live.write("being written");
    OutputFile next(utf8_text(target), "the page");
    next.write("done");
    next.commit();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(names_in(folder.path()).size(), 2U);  // the page and the live writer's temporary
    // Ends the live writer by hand, while the folder can still be listed; its temporary must go
    // and the committed page must stay.
    live.abandon();
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"page.html"});
}

TEST(WindowsResults, TheFirstRowBringsTheHeaderAndLaterRowsFollowIt) {
    Folder folder;
    const fs::path file = folder.path() / utf8_path(ADAM + " " + O_DOUBLE + ".csv");
    // The check passes on a file that does not exist yet, and again at the end on one with rows.
    // For both functions nullopt means that all is well, and a text is the reason why not.
    EXPECT_EQ(results_file_problem(file), std::nullopt);
    EXPECT_EQ(append_results_row(file, row(1)), std::nullopt);
    EXPECT_EQ(append_results_row(file, row(2)), std::nullopt);
    EXPECT_EQ(read_bytes(file), std::string(RESULTS_HEADER) + row(1) + row(2));
    EXPECT_EQ(results_file_problem(file), std::nullopt);
}

TEST(WindowsResults, ARowCutOffGetsItsLineEndBeforeTheNext) {
    Folder folder;
    const fs::path file = folder.path() / "cut.csv";
    // The last row has no line end, as when a writer dies halfway. The append must close that line
    // first and leave the half row in place; otherwise the new row would be glued on as
    // "Half2026-12-25...".
    const std::string cut = std::string(RESULTS_HEADER) + "2026-12-25T08:00:00,Half";
    write_bytes(file, cut);
    EXPECT_EQ(append_results_row(file, row(3)), std::nullopt);
    EXPECT_EQ(read_bytes(file), cut + "\r\n" + row(3));
}

TEST(WindowsResults, WhatIsNoPlaceForRowsIsToldAsOnLinuxAndLeftAsItWas) {
    Folder folder;
    const fs::path settings = folder.path() / "zumplek.conf";
    write_bytes(settings, "NAME_PROMPT=Name\n");
    const fs::path sub = folder.path() / "sub";
    fs::create_directory(sub);
    // The start's check names the folder; the append, as on Linux, gives the cause alone.
    struct Case {
        fs::path file;
        std::string problem;
        std::string append_failure;
    };
    const Case cases[] = {
        {settings, not_results_message(), not_results_message()},
        {sub, "it is not a regular file", "it is not a regular file"},
        {folder.path() / "absent" / "r.csv", "its folder cannot be used: No such file or directory",
         "No such file or directory"},
    };
    // Each file is first checked and then really appended to, so the unchanged settings file below
    // shows that the append refused before writing a byte.
    for (const Case& c : cases) {
        EXPECT_EQ(results_file_problem(c.file), c.problem) << utf8_text(c.file);
        EXPECT_EQ(append_results_row(c.file, row(1)), c.append_failure) << utf8_text(c.file);
    }
    EXPECT_EQ(read_bytes(settings), "NAME_PROMPT=Name\n");
}

// A folder no file can be made in: ZUMPLEK_READ_ONLY_FOLDER when the test's runner made one
// (Wine keeps files out of a folder whose Linux permissions say so, not of one with the
// read-only attribute), else one with the attribute (which Windows itself does not enforce
// either: there, only a folder's permissions keep files out).
TEST(WindowsResults, AReadOnlyFolderTakesNoNewResultsFile) {
    Folder folder;
    fs::path shut = folder.path() / utf8_path("csak olvashat" + O_DOUBLE);
    // The given folder belongs to the runner and lies outside `folder`, so it is not removed at
    // the end. The attribute is set only on a folder made here, and the destructor of `folder`
    // clears it again.
    if (const char* given = environment_variable("ZUMPLEK_READ_ONLY_FOLDER")) {
        shut = utf8_path(given);
    } else {
        fs::create_directory(shut);
        ASSERT_TRUE(SetFileAttributesW(shut.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    // Asks the system itself, by making a file, whether the folder really takes none. If it does
    // take one, the probe is deleted and the test is skipped, since the refusals expected below
    // could not come about.
    const fs::path probe = shut / "probe";
    const HANDLE handle =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        DeleteFileW(probe.c_str());
        GTEST_SKIP() << "files can be made in " << utf8_text(shut)
                     << " (set ZUMPLEK_READ_ONLY_FOLDER to a folder that takes none)";
    }
    const fs::path file = shut / "results.csv";
    EXPECT_EQ(results_file_problem(file), "it cannot be created in its folder: Permission denied");
    EXPECT_EQ(append_results_row(file, row(1)), "Permission denied");
    EXPECT_FALSE(fs::exists(file));
    const std::string page = utf8_text(shut / "page.html");
    EXPECT_EQ(unwritable_reason(page), "Permission denied");
}

TEST(WindowsResults, AWriterWaitsForTheLockWhileReadersReadOn) {
    Folder folder;
    const fs::path file = folder.path() / "locked.csv";
    ASSERT_EQ(append_results_row(file, row(1)), std::nullopt);
    // The three share flags let the writer and the reader open the file next to this handle.
    // Without them they would fail at once with a sharing violation, and no waiting would be seen.
    const HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    // The 64-bit offset is handed over in two halves of 32 bits: 0x100000005, for example, would
    // give Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(WRITERS_LOCK_OFFSET);
    at.OffsetHigh = static_cast<DWORD>(WRITERS_LOCK_OFFSET >> 32);
    // Windows keeps other handles from even reading bytes under an exclusive lock. The one locked
    // byte must therefore lie outside the rows for the read below to succeed.
    ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
    std::atomic<bool> done{false};
    // Needs no atomic: the writer's thread sets it, and this thread reads it only after the join.
    std::optional<std::string> failure;
    std::thread writer([&] {
        failure = append_results_row(file, row(2));
        done = true;
    });
    // Gives the writer time to reach the lock; checked at once, `done` would be false even if no
    // lock were respected. From here to the join the checks are EXPECT and not ASSERT, because
    // returning with the thread unjoined would end the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(done.load());
    // The rows stay readable, by a report say, while a writer holds the lock.
    InputFile reader(utf8_text(file));
    EXPECT_EQ(reader.read_all(SCRIPT_SIZE_LIMIT), std::string(RESULTS_HEADER) + row(1));
    // Must come before the join, which would otherwise wait for a writer that is itself waiting
    // for this lock.
    UnlockFileEx(holder, 0, 1, 0, &at);
    writer.join();
    CloseHandle(holder);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(read_bytes(file), std::string(RESULTS_HEADER) + row(1) + row(2));
}

// The child's part of the test below: appends `count` rows numbered from `first`.
int append_as_child(const fs::path& file, int first, int count) {
    // Stops at the first row that fails, since a returned text means failure. The result becomes
    // the child's exit code, which the parent expects to be 0.
    for (int i = 0; i < count; ++i) {
        if (append_results_row(file, row(first + i))) return 1;
    }
    return 0;
}

PROCESS_INFORMATION start_child(const fs::path& file, int first, int count) {
    wchar_t self[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    // The quotes keep a path with spaces as one argument; the test folder's name has some, and
    // main takes the child's part only when it counts exactly five arguments. The second child
    // gets: program, --append-rows, file, 1000, 60.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --append-rows \"" + file.native() +
                           L"\" " + std::to_wstring(first) + L" " + std::to_wstring(count);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. On success the caller owns both handles in the result and must close them.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start the child: " << GetLastError();
    }
    return process;
}

TEST(WindowsResults, TwoProcessesAppendingAtOnceWriteOneHeaderAndEveryRowWhole) {
    Folder folder;
    const fs::path file = folder.path() / utf8_path("k" + O_DOUBLE + "z" + ADAM + ".csv");
    constexpr int ROWS = 60;
    // The file does not exist yet, so both children race to write the header. Their numbers, 0 to
    // 59 and 1000 to 1059, do not overlap, so each row shows which child wrote it.
    PROCESS_INFORMATION one = start_child(file, 0, ROWS);
    PROCESS_INFORMATION two = start_child(file, 1000, ROWS);
    for (const PROCESS_INFORMATION& child : {one, two}) {
        ASSERT_EQ(WaitForSingleObject(child.hProcess, 120'000), WAIT_OBJECT_0);
        // Starts as a failure, so that an exit code that cannot be read does not pass for success.
        DWORD code = 1;
        GetExitCodeProcess(child.hProcess, &code);
        EXPECT_EQ(code, 0U);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    const std::string content = read_bytes(file);
    // Fatal, because the substr below would throw on content shorter than the header.
    ASSERT_TRUE(content.starts_with(RESULTS_HEADER));
    std::string rest = content.substr(RESULTS_HEADER.size());
    // Each child's rows in its own order, the two interleaved, none cut or glued.
    int next_one = 0, next_two = 1000;
    // Each round takes one whole row off the front. With `next_one` at 2 and `next_two` at 1000,
    // text starting with row 1000 fails the first test, passes the second and moves `next_two` to
    // 1001. A second header or a torn row matches neither, and FAIL leaves the test, so the loop
    // always ends.
    while (!rest.empty()) {
        if (next_one < ROWS && rest.starts_with(row(next_one))) {
            rest.erase(0, row(next_one++).size());
        } else if (next_two < 1000 + ROWS && rest.starts_with(row(next_two))) {
            rest.erase(0, row(next_two++).size());
        } else {
            FAIL() << "unexpected bytes: " << rest.substr(0, 80);
        }
    }
    // A lost last row would leave no odd bytes behind, only a counter that stopped short, at 59
    // for example.
    EXPECT_EQ(next_one, ROWS);
    EXPECT_EQ(next_two, 1000 + ROWS);
}

TEST(WindowsFolders, TheEnvironmentIsReadAsUtf8) {
    const std::wstring value = L"C:\\Users\\\u00c1d\u00e1m\\\u0150";
    ASSERT_TRUE(SetEnvironmentVariableW(L"ZUMPLEK_TEST_FOLDER", value.c_str()));
    const char* read = environment_variable("ZUMPLEK_TEST_FOLDER");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read), "C:\\Users\\" + ADAM + "\\" + O_DOUBLE);
    EXPECT_EQ(utf8_path(read).native(), value);
    EXPECT_EQ(environment_variable("ZUMPLEK_TEST_NOT_SET"), nullptr);
}

TEST(WindowsFolders, SettingsComeFromAppDataAndResultsGoToLocalAppData) {
    Folder folder;
    const fs::path roaming = folder.path() / "Roaming";
    const fs::path local = folder.path() / "Local";
    const std::string roaming_text = utf8_text(roaming);
    const std::string local_text = utf8_text(local);
    // Stands in for the real environment, which stays untouched; nullptr means not set. The
    // pointers lead into the two strings above, which must outlive each use of the lambda.
    const auto environment = [&](const char* name) -> const char* {
        if (std::string_view(name) == "APPDATA") return roaming_text.c_str();
        if (std::string_view(name) == "LOCALAPPDATA") return local_text.c_str();
        return nullptr;
    };
    SettingsSearch search;
    search.environment = environment;
    search.program_dir = folder.path() / "program";
    const std::vector<fs::path> places = settings_places(search);
    ASSERT_FALSE(places.empty());
    // The order matters: the user's own settings come before those beside the program.
    EXPECT_EQ(places.front(), roaming / "zumplek" / "zumplek.conf");
    EXPECT_EQ(places[1], folder.path() / "program" / "zumplek.conf");

    const auto results = results_path(utf8_path(O_DOUBLE + ".csv"), environment);
    ASSERT_TRUE(std::holds_alternative<fs::path>(results));
    EXPECT_EQ(std::get<fs::path>(results), local / "zumplek" / utf8_path(O_DOUBLE + ".csv"));
    // The test made neither `local` nor the folder in it, so results_path must have created both.
    EXPECT_TRUE(fs::is_directory(local / "zumplek"));
    // An absolute path is itself.
    const fs::path elsewhere = folder.path() / "r.csv";
    EXPECT_EQ(std::get<fs::path>(results_path(elsewhere, environment)), elsewhere);
}

TEST(WindowsFolders, ASettingsFileInAnAdamFolderIsFoundAndRead) {
    Folder folder;
    const fs::path roaming = folder.path() / utf8_path(ADAM) / "AppData" / "Roaming";
    fs::create_directories(roaming / "zumplek");
    // Spaces around the equals sign and "\r\n" line ends, as a Windows editor may leave them; the
    // name read back below must carry neither a space nor a "\r".
    write_bytes(
        roaming / "zumplek" / "zumplek.conf",
        "RESTART_WORD = pim\r\nQUIT_WORD = hoxa\r\nRESULTS_FILE = " + O_DOUBLE + ".csv\r\n");
    const std::string roaming_text = utf8_text(roaming);
    SettingsSearch search;
    search.environment = [&](const char* name) -> const char* {
        return std::string_view(name) == "APPDATA" ? roaming_text.c_str() : nullptr;
    };
    const Settings settings = find_settings(search);
    EXPECT_EQ(settings.file, roaming / "zumplek" / "zumplek.conf");
    // The name stays relative here; settling its folder is left to results_path.
    EXPECT_EQ(settings.results_file, utf8_path(O_DOUBLE + ".csv"));
}

TEST(WindowsFolders, ASettingsFileSavedAsUtf16IsRefusedAsOnLinux) {
    Folder folder;
    const fs::path file = folder.path() / utf8_path(O_DOUBLE + ".conf");
    // As Notepad saves "Unicode": UTF-16, little-endian, with its byte order mark.
    const std::wstring text = L"RESTART_WORD = pim\r\nQUIT_WORD = hoxa\r\n";
    std::string bytes = "\xFF\xFE";
    // Each character is ASCII, so its UTF-16 unit is its own byte followed by a zero: R becomes 52
    // 00. The braces build a string of two characters and so keep the zero.
    for (const wchar_t c : text) bytes += std::string{static_cast<char>(c), '\0'};
    write_bytes(file, bytes);
    try {
        load_settings_file(file);
        ADD_FAILURE() << "a UTF-16 file was read";
    } catch (const SettingsError& error) {
        EXPECT_EQ(std::string(error.what()),
                  utf8_text(file) +
                      ": it is saved as UTF-16 (what Notepad calls \"Unicode\"), and a settings "
                      "file must be UTF-8: save it again choosing the encoding UTF-8");
    }
}

}  // namespace
}  // namespace zumplek

int main(int argc, char** argv) {
    // Decided before GoogleTest starts, so that a child only appends its rows and does not run the
    // tests, which would start further children.
    if (argc == 5 && std::string(argv[1]) == "--append-rows") {
        // argv is in the ANSI code page; the file's name is taken from the wide command line.
        int count = 0;
        wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
        // The numbers are plain ASCII and can come from argv. The path is copied out of `wide`
        // before LocalFree releases the array and its strings in one go.
        const int status = zumplek::append_as_child(std::filesystem::path(wide[2]),
                                                    std::stoi(argv[3]), std::stoi(argv[4]));
        LocalFree(wide);
        return status;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
