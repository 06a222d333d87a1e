// The one way the program writes a file: only over nothing or a regular file it may write,
// never through a link, whole or not at all, and every failure named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/output_file.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempDir;

void write_whole(const std::string& path, const std::string& content) {
    OutputFile file(path, "the test file");
    file.write(content);
    file.commit();
}

TEST(OutputFile, WritesANewFileAndReplacesARegularOneKeepingItsPermissions) {
    const TempDir dir;
    const fs::path path = dir.path() / "out.bin";
    write_whole(path.string(), "first");
    EXPECT_EQ(read_file(path), "first");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    write_whole(path.string(), std::string(200'000, 'x'));  // past the buffer
    EXPECT_EQ(read_file(path), std::string(200'000, 'x'));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.bin"});
}

// Both kinds of temporary: unnamed, as the program makes them where it can, and named, as on a
// file system that cannot make unnamed ones.
struct TemporaryCase {
    const char* kind;
    Temporary temporary;
    std::size_t names_while_writing;  // in the folder, the target's included
};
const std::vector<TemporaryCase> TEMPORARIES = {
    {"unnamed", Temporary::unnamed_where_possible, 1},
    {"named", Temporary::named, 2},
};

TEST(OutputFile, NothingStandsUnderTheNameBeforeCommitAndAnAbandonedFileLeavesNothing) {
    for (const TemporaryCase& c : TEMPORARIES) {
        SCOPED_TRACE(c.kind);
        const TempDir dir;
        const fs::path path = dir.path() / "late.bin";
        dir.write("late.bin", "old");
        {
            OutputFile file(path.string(), "the test file", std::nullopt, c.temporary);
            EXPECT_EQ(file.unnamed(), c.temporary == Temporary::unnamed_where_possible)
                << "this file system makes unnamed temporaries (O_TMPFILE)";
            file.write("new content");
            file.write_at(0, "N");
            EXPECT_EQ(read_file(path), "old");
            EXPECT_EQ(names_in(dir.path()).size(), c.names_while_writing);
        }  // destroyed without commit
        EXPECT_EQ(read_file(path), "old");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"late.bin"});

        OutputFile file(path.string(), "the test file", std::nullopt, c.temporary);
        file.write("new content");
        file.write_at(0, "N");
        file.commit();
        EXPECT_EQ(read_file(path), "New content");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"late.bin"});
        // A new file gets the mode of a new file, from the unnamed temporary too.
        write_whole((dir.path() / "fresh.bin").string(), "x");
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(static_cast<mode_t>(fs::status(dir.path() / "fresh.bin").permissions()),
                  0666 & ~mask);
    }
}

// Writes `path` with a temporary of `kind` in a child that is killed (SIGKILL) in the middle
// of the write, as a process ended from outside is.
void kill_a_writer(const fs::path& path, Temporary kind) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFile file(path.string(), "the test file", std::nullopt, kind);
        file.write(std::string(300'000, 'x'));
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// Sets the time `file` was last written to `seconds` ago.
void age(const fs::path& file, int seconds) {
    const timespec then{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> temporaries_in(const fs::path& dir) {
    std::vector<std::string> found;
    for (const std::string& name : names_in(dir))
        if (name.starts_with(".")) found.push_back(name);
    return found;
}

TEST(OutputFile, AWriterKilledOutrightLeavesNoUnnamedTemporary) {
    const TempDir dir;
    const fs::path path = dir.path() / "capture.wav";
    kill_a_writer(path, Temporary::unnamed_where_possible);
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// Where a temporary must have a name, a killed writer leaves it; the next write to the same
// path removes it, but never the temporary of a writer that still runs, one just made, or
// another file's.
TEST(OutputFile, TheNextWriteRemovesTheNamedTemporaryOfAKilledWriterOnly) {
    const TempDir dir;
    const fs::path path = dir.path() / "capture.wav";
    kill_a_writer(path, Temporary::named);
    const std::vector<std::string> left = temporaries_in(dir.path());
    ASSERT_EQ(left.size(), 1u);
    const fs::path dead = dir.path() / left[0];
    EXPECT_GT(fs::file_size(dead), 0u) << "the killed writer had written a part";

    // A write just after the kill keeps it: so soon, it may be a writer's that has not yet
    // taken its lock.
    write_whole(path.string(), "first");
    EXPECT_TRUE(fs::exists(dead));

    OutputFile running(path.string(), "the test file", std::nullopt, Temporary::named);
    const fs::path live = dir.path() / [&] {
        for (const std::string& name : temporaries_in(dir.path()))
            if (dir.path() / name != dead) return name;
        return std::string();
    }();
    const fs::path other = dir.write(".other.wav.Ab3dEf7h", "another file's temporary");
    const fs::path mine = dir.write(".capture.wav.notMine", "not a temporary's name");
    for (const fs::path& file : {dead, live, other, mine}) age(file, 3600);

    write_whole(path.string(), "second");
    EXPECT_FALSE(fs::exists(dead)) << "the killed writer's temporary stayed";
    EXPECT_TRUE(fs::exists(live)) << "a running writer's temporary was removed";
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(mine));
    running.write("third");
    running.commit();
    EXPECT_EQ(read_file(path), "third");
}

// One row per kind of thing that may stand where the file is to go. Each is refused before a
// byte is written, with the file and the cause named, and left exactly as it was.
struct TargetCase {
    const char* kind;
    std::function<void(const fs::path&)> make;  // puts the thing at the path
    const char* cause;
    bool needs_root = false;
    bool needs_non_root = false;
};

const std::vector<TargetCase> TARGETS = {
    {"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
    {"FIFO without a reader", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     "it is a FIFO (a named pipe), not a regular file"},
    {"device (a copy of /dev/full's node)",
     [](const fs::path& p) { ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)); },
     "it is a device, not a regular file", true},
    {"socket",
     [](const fs::path& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         p.string().copy(address.sun_path, sizeof address.sun_path - 1);
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
     },
     "it is a socket, not a regular file"},
    {"symbolic link to a regular file",
     [](const fs::path& p) {
         std::ofstream(p.parent_path() / "victim") << "precious";
         fs::create_symlink(p.parent_path() / "victim", p);
     },
     "it is a symbolic link, which is never written through (name the file itself)"},
    {"symbolic link to nothing",
     [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); },
     "it is a symbolic link, which is never written through (name the file itself)"},
    {"read-only regular file",
     [](const fs::path& p) {
         std::ofstream(p) << "kept";
         fs::permissions(p, fs::perms::owner_read);
     },
     "Permission denied", false, true},
};

TEST(OutputFile, ATargetThatIsNotAWritableRegularFileIsRefusedAndLeftAsItWas) {
    for (const TargetCase& c : TARGETS) {
        SCOPED_TRACE(c.kind);
        if ((c.needs_root && ::geteuid() != 0) || (c.needs_non_root && ::geteuid() == 0)) {
            continue;  // root may write any file, and only root can make a device node
        }
        const TempDir dir;
        const fs::path path = dir.path() / "target";
        c.make(path);
        // A container may deny even root its device nodes.
        if (c.needs_root && !fs::exists(fs::symlink_status(path))) continue;
        const std::vector<std::string> before = names_in(dir.path());
        const fs::file_status status = fs::symlink_status(path);
        const std::string expected = "cannot write the test file " + path.string() + ": " + c.cause;
        ASSERT_EQ(unwritable_reason(path.string()), std::optional<std::string>(c.cause));
        try {
            OutputFile file(path.string(), "the test file");
            ADD_FAILURE() << "not refused";
        } catch (const OutputFileError& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
        EXPECT_EQ(names_in(dir.path()), before);
        EXPECT_EQ(fs::symlink_status(path).type(), status.type());
        if (fs::exists(dir.path() / "victim")) {
            EXPECT_EQ(read_file(dir.path() / "victim"), "precious");
        }
    }
}

TEST(OutputFile, AMissingFolderIsNamedWithTheCause) {
    const TempDir dir;
    const std::string path = (dir.path() / "no-such-folder" / "x.png").string();
    try {
        OutputFile file(path, "the snapshot");
        ADD_FAILURE() << "not refused";
    } catch (const OutputFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write the snapshot " + path + ": No such file or directory");
    }
    EXPECT_EQ(unwritable_reason(path), std::optional<std::string>("No such file or directory"));
}

TEST(OutputFile, ALinkPlantedWhereTheOldTemporaryNameWasIsNotFollowed) {
    // The old way wrote FILE.tmp and renamed it: a link there sent the file anywhere.
    const TempDir dir;
    const fs::path victim = dir.write("victim", "precious");
    fs::create_symlink(victim, dir.path() / "snap.png.tmp");
    write_whole((dir.path() / "snap.png").string(), "picture");
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_EQ(read_file(dir.path() / "snap.png"), "picture");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "snap.png.tmp"));
}

TEST(OutputFile, ATargetThatBecomesAFifoWhileWritingIsNotReplaced) {
    const TempDir dir;
    const fs::path path = dir.path() / "raced";
    OutputFile file(path.string(), "the test file");
    file.write("content");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    try {
        file.commit();
        ADD_FAILURE() << "the FIFO was replaced";
    } catch (const OutputFileError& error) {
        EXPECT_NE(std::string(error.what()).find("FIFO"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"raced"});
}

// A disk that fills while the file is written: the file-size limit makes every write past it
// fail as a full disk does, in a child so that the limit binds nothing else.
TEST(OutputFile, AFailedWriteLeavesNeitherTheFileNorItsTemporary) {
    const TempDir dir;
    const fs::path path = dir.path() / "full.bin";
    dir.write("full.bin", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            OutputFile file(path.string(), "the test file");
            file.write(std::string(1'000'000, 'x'));
            file.commit();
        } catch (const OutputFileError& error) {
            const std::string what = error.what();
            const bool named =
                what == "cannot write the test file " + path.string() + ": File too large";
            ::_exit(named ? 0 : 3);
        }
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no failure; 3: the message was wrong";
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"full.bin"});
}

}  // namespace
}  // namespace zumplek
