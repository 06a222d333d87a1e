// The one way the program reads a file: a regular file, or the pipe that standard input is,
// opened without ever blocking, read up to a limit, and a failure told by its kind, so that
// only "no such file" lets the settings search go on.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/input_file.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Kind = InputFileError::Kind;

// What a failed open reported, copied out of the exception so that a test can compare it after the
// catch, or a child process can turn it into an exit code.
struct Refusal {
    Kind kind;
    std::string cause;
};

// Only constructs the InputFile and reads nothing, so a refusal told here comes from opening
// alone. Nothing returned means the path was accepted; an exception of another type passes through
// to the test.
std::optional<Refusal> refusal_of(const std::string& path) {
    try {
        InputFile file(path);
        return std::nullopt;
    } catch (const InputFileError& error) {
        return Refusal{error.kind(), error.what()};
    }
}

TEST(InputFile, EveryKindOfPathIsTakenOrRefusedAtOnceByItsKind) {
    const TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: an ordinary open would hang
    const fs::path file = dir.write("plain.conf", "x");
    // This link names itself, so following it never ends and the system gives up with its "too
    // many levels" error.
    fs::create_symlink(dir.path() / "loop", dir.path() / "loop");
    fs::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
    struct Case {
        const char* kind;
        fs::path path;
        std::optional<Kind> expected;  // nothing: the file is read
        std::string cause;
    };
    // Three rows lack a target yet differ in kind: a missing name and a path through a plain file
    // are both missing, while a dangling link is unreadable, because something does stand under
    // that name.
    const std::vector<Case> cases = {
        {"regular file", file, std::nullopt, ""},
        {"link to a regular file", dir.path() / "link", std::nullopt, ""},
        {"missing", dir.path() / "none", Kind::missing, "No such file or directory"},
        {"a file where a folder should be", file / "x", Kind::missing, "Not a directory"},
        {"folder", dir.path(), Kind::refused, "it is a folder, not a file"},
        {"FIFO", fifo, Kind::refused, "it is a FIFO (a named pipe), not a regular file"},
        {"device", "/dev/zero", Kind::refused, "it is a device, not a regular file"},
        {"loop of links", dir.path() / "loop", Kind::unreadable,
         "Too many levels of symbolic links"},
        {"link to nothing", dir.path() / "dangling", Kind::unreadable,
         "it is a symbolic link to a file that does not exist"},
    };
    // The table holds only the path of this link, so it can be made after the table, but it must
    // exist before the loop or its row would come out as missing.
    fs::create_symlink(file, dir.path() / "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::optional<Refusal> refusal = refusal_of(c.path.string());
        // Has to be an ASSERT: past it, a refusal guarantees that c.expected holds a kind to
        // dereference.
        ASSERT_EQ(refusal.has_value(), c.expected.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->kind, *c.expected);
        EXPECT_EQ(refusal->cause, c.cause);
    }
}

// Root passes every permission, so the child that tries gives its rights up first.
int as_nobody(const std::function<int()>& attempt) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: groups and group id go first, since after setuid the process no
        // longer has the right to change them. A user who is not root skips all three and runs the
        // attempt as is.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(100);
        }
        ::_exit(attempt());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InputFile, AFolderThatDeniesAccessIsUnreadableNotMissing) {
    const TempDir dir;
    const fs::path shut = dir.path() / "shut";
    const fs::path inside = dir.write("shut/zumplek.conf", "x");
    // Others may pass through the outer folder but not list it, so the denial met by the child
    // comes from "shut" itself.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    // Nobody may not look inside; a user who is not root may not either, once it is shut.
    fs::permissions(shut, ::geteuid() == 0 ? fs::perms::owner_all : fs::perms::none);
    // A failed expectation in the child would be lost to the parent's test run, so each outcome
    // travels back as an exit code.
    const int result = as_nobody([&] {
        const std::optional<Refusal> refusal = refusal_of(inside.string());
        if (!refusal) return 1;
        if (refusal->kind != Kind::unreadable) return 2;
        return refusal->cause == "Permission denied" ? 0 : 3;
    });
    // Given back before the check, because an owner without rights on the folder could not delete
    // what is inside it.
    fs::permissions(shut, fs::perms::owner_all);
    EXPECT_EQ(result, 0) << "1: read; 2: wrong kind; 3: wrong cause; 100: no nobody";
}

TEST(InputFile, ReadsUpToTheLimitAndRefusesOneByteMore) {
    const TempDir dir;
    const fs::path exact = dir.write("exact", std::string(1000, 'a'));
    const fs::path over = dir.write("over", std::string(1001, 'a'));
    EXPECT_EQ(InputFile(exact.string()).read_all(1000), std::string(1000, 'a'));
    try {
        // The constructor is told no limit, so this refusal can only come from read_all: 1000
        // bytes pass a limit of 1000, and 1001 do not.
        InputFile(over.string()).read_all(1000);
        ADD_FAILURE() << "not refused";
    } catch (const InputFileError& error) {
        EXPECT_EQ(error.kind(), Kind::too_large);
        EXPECT_EQ(std::string(error.what()),
                  "it is larger than 1000 bytes, more than such a file can hold");
    }
    EXPECT_EQ(size_text(SETTINGS_SIZE_LIMIT), "1 MiB");
    EXPECT_EQ(size_text(SCRIPT_SIZE_LIMIT), "4 MiB");
}

TEST(InputFile, ThePipeThatStandardInputIsIsReadAndKnownAsSuch) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Keeps the real standard input, so that descriptor 0 can be put back for the tests that
    // follow.
    const int saved = ::dup(0);
    ASSERT_EQ(::dup2(pipe_fds[0], 0), 0);
    // The 17 bytes fit in the pipe's buffer, so the write does not wait for a reader. Closing the
    // write end afterwards lets read_all meet the end of the input.
    ASSERT_EQ(::write(pipe_fds[1], "RESTART_WORD = a\n", 17), 17);
    ::close(pipe_fds[1]);
    std::string content;
    bool standard_input = false;
    // An InputFileError is caught here so that descriptor 0 is restored even when the read fails.
    try {
        InputFile file("/dev/stdin");
        content = file.read_all(SETTINGS_SIZE_LIMIT);
        standard_input = file.is_standard_input();
    } catch (const InputFileError& error) {
        ADD_FAILURE() << error.what();
    }
    ::dup2(saved, 0);
    ::close(saved);
    ::close(pipe_fds[0]);
    EXPECT_EQ(content, "RESTART_WORD = a\n");
    EXPECT_TRUE(standard_input);
    // Another pipe is a FIFO like any other.
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The path leads to a real pipe, but one that is not descriptor 0, so being a pipe is not
    // enough to be accepted.
    const std::optional<Refusal> other = refusal_of("/proc/self/fd/" + std::to_string(pipe_fds[0]));
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->kind, Kind::refused);
}

TEST(InputFile, TwoPathsOfOneFileHaveOneIdentity) {
    const TempDir dir;
    const fs::path file = dir.write("a", "x");
    fs::create_hard_link(file, dir.path() / "b");
    // A hard link is a second name for the same inode, so the identity taken from the open file
    // must match the one looked up through the other path.
    EXPECT_EQ(InputFile(file.string()).identity(), identity_of((dir.path() / "b").string()));
    EXPECT_NE(identity_of(file.string()), identity_of(dir.path().string()));
    // A path with nothing there has no identity, so two missing paths would compare equal; check
    // for a value before taking equality to mean the same file.
    EXPECT_EQ(identity_of((dir.path() / "none").string()), std::nullopt);
}

}  // namespace
}  // namespace zumplek
