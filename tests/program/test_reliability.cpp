// The files around the drill, tried on the built binary as an attacker and an unlucky user
// would: every kind of path where a snapshot or a capture is to go, outputs naming the
// program's own inputs, a disk that fills, settings that are there but cannot be read, FIFOs
// and devices given as inputs, waits longer than the clock, signals in long waits, scripts
// beside redirected input, and standard output that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/tone_renderer.hpp"
#include "platform/sound/wav_file.hpp"
#include "support/element_symbols.hpp"
#include "support/read_wav.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

namespace fs = std::filesystem;
using testing::blocks_termination;
using testing::ChildProgram;
using testing::names_in;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::read_file;
using testing::TempDir;

constexpr const char* RESTART = "Zorbimax";
constexpr const char* QUIT = "Quelvartok";
constexpr const char* WORDS = "RESTART_WORD = Zorbimax\nQUIT_WORD = Quelvartok\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs `run` through /bin/sh with `prefix` before the program ("ulimit -f 1; ").
ProgramRun through_shell(ProgramRun run, const std::string& prefix) {
    std::string command = prefix + "exec '" + run.program.string() + "'";
    for (const std::string& argument : run.arguments) command += " '" + argument + "'";
    run.arguments = {"-c", command};
    run.program = "/bin/sh";
    return run;
}

class Reliability : public ::testing::Test {
protected:
    Reliability() {
        config_ = dir_.write("words.conf", WORDS);
        fs::create_directory(out_);
    }

    // Headless with the test's settings; the script is written to `script_name`.
    ProgramRun headless(const std::string& script, std::vector<std::string> more = {},
                        const std::string& script_name = "script.txt") {
        script_ = dir_.write(script_name, script);
        ProgramRun run;
        run.arguments = {"--headless", "--script", script_.string(), "--config", config_.string()};
        run.arguments.insert(run.arguments.end(), more.begin(), more.end());
        return run;
    }
    // A window on SDL's dummy drivers, its keys from a file: a whole pass, all right, and the
    // quit word. The results screen holds the program for its first tone (0.28 s), so the
    // capture holds at least that much sound.
    ProgramRun window(std::vector<std::string> more = {}) {
        ProgramRun run;
        run.arguments = {"--config", config_.string()};
        run.arguments.insert(run.arguments.end(), more.begin(), more.end());
        run.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
        std::string input = "Anna\nk\n";
        for (const std::string& symbol : testing::ALL_SYMBOLS) input += symbol + "\n\n";
        run.stdin_path = dir_.write("input.txt", input + QUIT + "\n").string();
        return run;
    }
    ProgramResult run(const ProgramRun& r, std::chrono::seconds limit = std::chrono::seconds(30)) {
        ProgramResult result = ChildProgram(r, dir_.path()).finish(limit);
        for (const char* word : {RESTART, QUIT}) {
            EXPECT_FALSE(contains(result.out, word)) << result.out;
            EXPECT_FALSE(contains(result.err, word)) << result.err;
        }
        return result;
    }

    TempDir dir_;
    fs::path out_ = dir_.path() / "out";  // where the outputs go, and nothing else
    fs::path config_;
    fs::path script_;
};

// --- Where an output is to go --------------------------------------------------------------

// What stands at the output's path before the run, and what the refusal says about it.
struct TargetKind {
    const char* kind;
    std::function<void(const fs::path&)> make;
    const char* cause;
    bool needs_root = false;
};

const std::vector<TargetKind> TARGET_KINDS = {
    {"device node (of /dev/full)",
     [](const fs::path& p) { ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)); },
     "it is a device, not a regular file", true},
    {"FIFO with no reader", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     "it is a FIFO (a named pipe), not a regular file"},
    {"symbolic link to a file",
     [](const fs::path& p) {
         std::ofstream(p.parent_path() / "victim") << "precious";
         fs::create_symlink(p.parent_path() / "victim", p);
     },
     "it is a symbolic link, which is never written through (name the file itself)"},
    {"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
};

// The three files the program writes, each at `path`.
struct Writer {
    const char* what;
    std::function<ProgramRun(const std::string& path)> run;
    const char* message;  // before the path
};

class OutputTargets : public Reliability {
protected:
    std::vector<Writer> writers() {
        return {
            {"snapshot",
             [this](const std::string& path) {
                 return headless("type Anna\nsnapshot " + path + "\n");
             },
             ":2: cannot write the snapshot "},
            {"headless capture",
             [this](const std::string& path) {
                 return headless("type Anna\nwait 1\n", {"--audio-out", path});
             },
             "zumplek: cannot write the sound capture "},
            {"window capture",
             [this](const std::string& path) {
                 return window({"--audio-out", path});
             },
             "zumplek: cannot write the sound capture "},
        };
    }
    // The writers and the window's timing trace, which is written in place (it is read while
    // the program runs) but checked at start as every other output is.
    std::vector<Writer> checked_at_start() {
        std::vector<Writer> all = writers();
        all.push_back({"timing trace",
                       [this](const std::string& path) {
                           ProgramRun r = window();
                           r.environment["ZUMPLEK_TRACE"] = path;
                           return r;
                       },
                       "zumplek: cannot write the trace "});
        return all;
    }
};

TEST_F(OutputTargets, AnythingButARegularFileIsRefusedAtStartAndLeftAsItWas) {
    for (const Writer& writer : checked_at_start()) {
        for (const TargetKind& target : TARGET_KINDS) {
            SCOPED_TRACE(std::string(writer.what) + " over a " + target.kind);
            if (target.needs_root && ::geteuid() != 0) continue;  // only root makes devices
            const fs::path path = out_ / "target";
            target.make(path);
            // A container may deny even root its device nodes.
            if (target.needs_root && !fs::exists(fs::symlink_status(path))) continue;
            const std::vector<std::string> before = names_in(out_);
            const auto type = fs::symlink_status(path).type();
            const ProgramResult result = run(writer.run(path.string()));
            EXPECT_EQ(result.exit_code, 1) << result.err;
            EXPECT_TRUE(contains(result.err, writer.message + path.string() + ": " + target.cause))
                << result.err;
            EXPECT_EQ(fs::symlink_status(path).type(), type);
            EXPECT_EQ(names_in(out_), before);
            if (fs::exists(out_ / "victim")) {
                EXPECT_EQ(read_file(out_ / "victim"), "precious");
            }
            fs::remove_all(out_);
            fs::create_directory(out_);
        }
    }
}

TEST_F(OutputTargets, TheProgramsOwnInputsAreRefusedAtStartAndKeepTheirContent) {
    const fs::path results = dir_.write("results.csv", "");
    config_ =
        dir_.write("words.conf", std::string(WORDS) + "RESULTS_FILE = " + results.string() + "\n");
    const fs::path hard_link = dir_.path() / "same-settings.wav";
    fs::create_hard_link(config_, hard_link);
    struct Input {
        const char* what;
        fs::path path;
        const char* named;
    };
    const std::string script_path = (dir_.path() / "script.txt").string();
    const std::vector<Input> inputs = {
        {"settings file", config_, "it is the settings file, which the program reads"},
        {"settings file by another name", hard_link,
         "it is the settings file, which the program reads"},
        {"script", script_path, "it is the script, which the program reads"},
        {"results file", results, "it is the results file, which the program reads"},
        {"results file not made yet", dir_.path() / "later.csv",
         "it is the results file, which the program reads"},
    };
    for (const Writer& writer : checked_at_start()) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(writer.what) + " over the " + input.what);
            const std::string what = writer.what;
            if (input.path == script_path && (what == "window capture" || what == "timing trace")) {
                continue;  // a window reads no script
            }
            if (input.path.filename() == "later.csv") {
                fs::remove(results);
                config_ = dir_.write("words.conf", std::string(WORDS) + "RESULTS_FILE = " +
                                                       (dir_.path() / "later.csv").string() + "\n");
            }
            const std::string settings_before = read_file(config_);
            ProgramRun r = writer.run(input.path.string());
            const std::string script_before = read_file(script_);
            const ProgramResult result = run(r);
            EXPECT_EQ(result.exit_code, 1) << result.err;
            EXPECT_TRUE(
                contains(result.err, writer.message + input.path.string() + ": " + input.named))
                << result.err;
            EXPECT_EQ(read_file(config_), settings_before);
            EXPECT_EQ(read_file(script_), script_before);
            EXPECT_FALSE(fs::exists(dir_.path() / "later.csv"));
            if (input.path.filename() == "later.csv") {
                dir_.write("results.csv", "");
                config_ = dir_.write(
                    "words.conf", std::string(WORDS) + "RESULTS_FILE = " + results.string() + "\n");
            }
        }
    }
}

// A snapshot is written late in the run, so its folder is checked at start as the capture's
// is: no pass runs (not even an earlier snapshot is taken) when it could not be written.
TEST_F(OutputTargets, AFolderThatTakesNoNewFileIsRefusedAtStart) {
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
    const fs::path shut = dir_.path() / "shut";
    fs::create_directory(shut);
    const fs::path title = out_ / "title.png";
    const std::string first = "snapshot " + title.string() + "\ntype Anna\n";
    struct Case {
        const char* what;
        std::function<ProgramRun(const std::string& path)> run;
        std::string message;  // before the path
    };
    const std::vector<Case> cases = {
        {"snapshot",
         [&](const std::string& path) { return headless(first + "snapshot " + path + "\n"); },
         "zumplek: " + (dir_.path() / "script.txt").string() + ":3: cannot write the snapshot "},
        {"headless capture",
         [&](const std::string& path) {
             return headless(first, {"--audio-out", path});
         },
         "zumplek: cannot write the sound capture "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = shut / "out.file";
        ProgramRun r = c.run(path.string());
        if (::geteuid() == 0) {
            // Root writes into any folder: the program runs as nobody, from a copy it may reach,
            // with `out_` its own and `shut` root's.
            const fs::path program = dir_.path() / "zumplek";
            if (!fs::exists(program)) fs::copy_file(testing::PROGRAM, program);
            for (const fs::path& p : {dir_.path(), program, script_, config_}) {
                fs::permissions(p, fs::perms::others_read | fs::perms::others_exec,
                                fs::perm_options::add);
            }
            ASSERT_EQ(::chown(out_.c_str(), 65534, 65534), 0);
            r.arguments.insert(r.arguments.begin(), {"--reuid=65534", "--regid=65534",
                                                     "--clear-groups", program.string()});
            r.program = "/usr/bin/setpriv";
        } else {
            fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec);
        }
        const ProgramResult result = run(r);
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_EQ(result.err, c.message + path.string() + ": Permission denied\n");
        EXPECT_FALSE(fs::exists(title));
        EXPECT_TRUE(names_in(shut).empty());
    }
}

// The old way wrote FILE.tmp and renamed it over FILE: a link planted at FILE.tmp sent the
// picture or the sound into whatever file it named.
TEST_F(OutputTargets, ALinkPlantedAtTheOldTemporaryNameIsNotFollowed) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.what);
        const fs::path victim = dir_.write("victim.txt", "precious");
        const fs::path path = out_ / "output";
        fs::create_symlink(victim, out_ / "output.tmp");
        const ProgramResult result = run(writer.run(path.string()));
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(read_file(victim) == "precious") << "the link was followed";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(names_in(out_), (std::vector<std::string>{"output", "output.tmp"}));
        fs::remove_all(out_);
        fs::create_directory(out_);
    }
}

// A disk that fills during the run: the write fails, the run ends with exit code 1 naming the
// file, and nothing is left under the file's name. The file-size limit fails a write as a
// full disk does, for any user; a full file system of its own is tried too where the test may
// mount one (as root).
TEST_F(OutputTargets, AFullDiskEndsWithExitCodeOneAndLeavesNoFile) {
    struct Disk {
        const char* kind;
        std::function<ProgramRun(ProgramRun, const fs::path& folder)> around;
        const char* cause;
    };
    const fs::path listing = dir_.path() / "listing.txt";
    const std::vector<Disk> disks = {
        {"file-size limit",
         [](ProgramRun r, const fs::path&) {
             return through_shell(std::move(r), "ulimit -f 1; trap '' XFSZ; ");
         },
         "File too large"},
        {"full file system",
         [&listing](ProgramRun r, const fs::path& folder) {
             ProgramRun shell = through_shell(std::move(r), "");
             const std::string program = shell.arguments[1].substr(5);  // after "exec "
             shell.arguments = {"-m", "/bin/sh", "-c",
                                "mount -t tmpfs -o size=4k tmpfs '" + folder.string() +
                                    "' || exit 99; " + "head -c 4096 /dev/zero > '" +
                                    folder.string() + "/fill'; " + program + "; rc=$?; ls -A '" +
                                    folder.string() + "' > '" + listing.string() + "'; exit $rc"};
             shell.program = "/usr/bin/unshare";
             return shell;
         },
         "No space left on device"},
    };
    // A file system of its own needs a mount namespace, which a container may not give.
    const bool can_mount = ::geteuid() == 0 && std::system("unshare -m /bin/true 2>/dev/null") == 0;
    for (const Disk& disk : disks) {
        if (std::string(disk.kind) == "full file system" && !can_mount) continue;
        for (const Writer& writer : writers()) {
            SCOPED_TRACE(std::string(writer.what) + " on a " + disk.kind);
            const fs::path path = out_ / "output";
            ProgramRun r = disk.around(writer.run(path.string()), out_);
            const ProgramResult result = run(r);
            if (result.exit_code == 99) {
                std::cout << "no file system of its own here: " << result.err;
                continue;
            }
            EXPECT_EQ(result.exit_code, 1) << result.err;
            EXPECT_TRUE(contains(result.err, writer.message + path.string() + ": " + disk.cause))
                << result.err;
            const std::string left = fs::exists(listing) ? read_file(listing) : "";
            EXPECT_TRUE(names_in(out_).empty() && (left.empty() || left == "fill\n"))
                << "left behind: " << left;
            fs::remove(listing);
            fs::remove_all(out_);
            fs::create_directory(out_);
        }
    }
}

// --- Inputs --------------------------------------------------------------------------------

TEST_F(Reliability, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
    const fs::path fifo = dir_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: opening it would hang
    const fs::path big = dir_.write("big.conf", std::string(WORDS) + std::string(1 << 20, '#'));
    struct Case {
        const char* kind;
        std::string option;
        fs::path path;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"settings FIFO", "--config", fifo, "it is a FIFO (a named pipe), not a regular file"},
        {"settings device", "--config", "/dev/zero", "it is a device, not a regular file"},
        {"settings too large", "--config", big,
         "it is larger than 1 MiB, more than such a file can hold"},
        {"script FIFO", "--script", fifo, "it is a FIFO (a named pipe), not a regular file"},
        {"script device", "--script", "/dev/zero", "it is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ProgramRun r = headless("type never\n");
        for (std::size_t i = 0; i + 1 < r.arguments.size(); ++i) {
            if (r.arguments[i] == c.option) r.arguments[i + 1] = c.path.string();
        }
        const ProgramResult result = run(r, std::chrono::seconds(20));
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_TRUE(contains(result.err, c.path.string())) << result.err;
        EXPECT_TRUE(contains(result.err, c.cause)) << result.err;
    }
}

// The settings search with a first place that is there but cannot be read, and a readable
// file in the next place that must not take over.
class SettingsSearch : public Reliability {
protected:
    SettingsSearch() {
        fs::create_directories(home_ / "zumplek");
        dir_.write("etc/zumplek/zumplek.conf", WORDS);
    }
    ProgramRun search_run() {
        ProgramRun r = headless("type Anna\n");
        r.arguments.resize(3);  // no --config
        r.environment = {{"XDG_CONFIG_HOME", home_.string()},
                         {"XDG_CONFIG_DIRS", (dir_.path() / "etc").string()}};
        return r;
    }
    fs::path home_ = dir_.path() / "home";
    fs::path place_ = home_ / "zumplek" / "zumplek.conf";
};

TEST_F(SettingsSearch, APlaceThatIsThereButUnreadableStopsTheStart) {
    struct Case {
        const char* kind;
        std::function<void()> make;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"loop of links", [&] { fs::create_symlink(place_, place_); },
         "Too many levels of symbolic links"},
        {"link to nothing", [&] { fs::create_symlink(home_ / "gone.conf", place_); },
         "it is a symbolic link to a file that does not exist"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(place_.c_str(), 0600), 0); },
         "it is a FIFO (a named pipe), not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.make();
        const ProgramResult result = run(search_run(), std::chrono::seconds(20));
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_EQ(result.err,
                  "zumplek: " + place_.string() + ": cannot be read: " + c.cause + "\n");
        fs::remove(place_);
    }
}

TEST_F(SettingsSearch, AFolderThatDeniesAccessStopsTheStart) {
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
    dir_.write("home/zumplek/zumplek.conf", WORDS);
    ProgramRun r = search_run();
    // Root passes every permission: the program then runs as nobody, from a copy it may reach.
    if (::geteuid() == 0) {
        const fs::path program = dir_.path() / "zumplek";
        fs::copy_file(testing::PROGRAM, program);
        for (const fs::path& p :
             {dir_.path(), dir_.path() / "etc", dir_.path() / "etc/zumplek", home_, program}) {
            fs::permissions(p, fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
        for (const fs::path& p : {script_, dir_.path() / "etc/zumplek/zumplek.conf"})
            fs::permissions(p, fs::perms::others_read, fs::perm_options::add);
        r.arguments.insert(r.arguments.begin(),
                           {"--reuid=65534", "--regid=65534", "--clear-groups", program.string()});
        r.program = "/usr/bin/setpriv";
        fs::permissions(home_ / "zumplek", fs::perms::owner_all);
    } else {
        fs::permissions(home_ / "zumplek", fs::perms::none);
    }
    const ProgramResult result = run(r);
    fs::permissions(home_ / "zumplek", fs::perms::owner_all);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.err, "zumplek: " + place_.string() + ": cannot be read: Permission denied\n");
}

TEST_F(SettingsSearch, OnlyAPlaceWithNoSuchFileMovesTheSearchOn) {
    // A file where the folder should be is no settings file there either.
    fs::remove_all(home_ / "zumplek");
    dir_.write("home/zumplek", "not a folder");
    const ProgramResult result = run(search_run());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(contains(result.err, "has ended")) << result.err;
}

// --- Waits, the clock and signals -----------------------------------------------------------

TEST_F(Reliability, AWaitLongerThanTheClockIsRefusedAtStartNamingTheLine) {
    const fs::path wav = out_ / "long.wav";
    const ProgramResult one =
        run(headless("type Anna\nwait 9223372035\n", {"--audio-out", wav.string()}),
            std::chrono::seconds(20));
    EXPECT_EQ(one.exit_code, 1);
    EXPECT_EQ(one.err, "zumplek: " + script_.string() +
                           ":2: wait: bad number of seconds \"9223372035\" (longer than 360000 "
                           "seconds, the 100 hours that the drill's clock can show)\n");
    const ProgramResult two = run(headless("wait 359999\nwait 2\n"), std::chrono::seconds(20));
    EXPECT_EQ(two.exit_code, 1);
    EXPECT_TRUE(contains(two.err, script_.string() + ":2: wait: the script's waits come to"))
        << two.err;
    EXPECT_TRUE(names_in(out_).empty());
}

TEST_F(Reliability, ACaptureLongerThanAWavFileHoldsIsRefusedBeforeItIsRendered) {
    const fs::path wav = out_ / "long.wav";
    const ProgramResult result =
        run(headless("type Anna\nwait 50000\n", {"--audio-out", wav.string()}),
            std::chrono::seconds(20));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "zumplek: cannot write the sound capture " + wav.string() +
                              ": the sound would be longer than 12 hours 25 minutes, the most a "
                              "WAV file holds\n");
    EXPECT_TRUE(names_in(out_).empty());
}

// The signals that end a long captured wait, and what each leaves: the ending signals end it
// through the closing steps, with the capture whole and in its place; SIGKILL ends it on the
// spot, and the capture's unnamed temporary goes with the process.
struct EndingSignal {
    const char* name;
    int number;
    bool closes;  // through the closing steps, exit code 0
};
const std::vector<EndingSignal> ENDING_SIGNALS = {
    {"SIGTERM", SIGTERM, true}, {"SIGINT", SIGINT, true},    {"SIGHUP", SIGHUP, true},
    {"SIGQUIT", SIGQUIT, true}, {"SIGKILL", SIGKILL, false},
};

// Whether process `pid` has a file in `folder` open that has grown past a few seconds of sound
// (the capture's temporary, which has no name in the folder).
bool renders_into(pid_t pid, const fs::path& folder) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (error || !target.string().starts_with(folder.string() + "/")) continue;
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0 && status.st_size > 1'000'000) return true;
    }
    return false;
}

TEST_F(Reliability, ASignalEndsALongCapturedWaitAtOnceLeavingNoTemporary) {
    constexpr double WAIT_SECONDS = 44'000;  // just within what a WAV file holds
    for (const EndingSignal& signal : ENDING_SIGNALS) {
        SCOPED_TRACE(signal.name);
        const fs::path wav = out_ / "long.wav";
        ChildProgram child(headless("type Anna\nwait 44000\n", {"--audio-out", wav.string()}),
                           dir_.path());
        ASSERT_GT(child.pid(), 0);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(renders_into(child.pid(), out_) && blocks_termination(child.pid())) &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(renders_into(child.pid(), out_)) << "the wait never began";
        EXPECT_TRUE(names_in(out_).empty()) << "the temporary has a name while it is written";
        ::kill(child.pid(), signal.number);
        const ProgramResult result = child.finish(std::chrono::seconds(30));
        if (!signal.closes) {
            EXPECT_EQ(result.exit_code, -1);
            EXPECT_TRUE(names_in(out_).empty()) << "the killed capture left a file";
            continue;
        }
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // The capture ends where the signal came, whole, and short of the wait's end: a program
        // that let the wait run out would write all 44,000 s (about 4 GB). How far past the
        // signal it got depends on when the signal's watcher thread ran, so that is not bounded
        // here.
        std::vector<std::int16_t> samples;
        int rate = 0;
        std::string error;
        ASSERT_TRUE(read_wav(wav.string(), samples, rate, error)) << error;
        EXPECT_GT(samples.size(), 0u);
        EXPECT_LT(static_cast<double>(samples.size()), WAIT_SECONDS * SAMPLE_RATE);
        EXPECT_EQ(names_in(out_), std::vector<std::string>{"long.wav"});
        fs::remove(wav);
    }
}

// --- Standard input beside a script -----------------------------------------------------------

TEST_F(Reliability, AScriptWithStepsBesideRedirectedInputIsRefused) {
    ProgramRun r = headless("# the pupil\n\ntype Anna\nkey Enter\nsnapshot title.png\n");
    r.stdin_path = dir_.write("input.txt", "Anna\n").string();
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("zumplek: " + script_.string() +
                                       ":3: standard input is a file or a pipe, so the keys "
                                       "come from it"))
        << result.err;
    EXPECT_FALSE(fs::exists(dir_.path() / "title.png"));
}

// Settings or a script read from standard input (a pipe or a file) take it: the keys are the
// script's, and the script plays to its end.
TEST_F(Reliability, AnInputReadFromStandardInputLeavesTheKeysToTheScript) {
    const std::string script =
        "type Anna\nkey Enter\nsnapshot " + (out_ / "title.png").string() + "\n";
    struct Case {
        const char* what;
        std::function<ProgramRun()> make;
        std::string script_name;
    };
    const std::vector<Case> cases = {
        {"script from a file",
         [&] {
             ProgramRun r = headless("");
             r.arguments[2] = "/dev/stdin";
             r.stdin_path = dir_.write("piped.txt", script).string();
             return r;
         },
         "/dev/stdin"},
        {"script from a pipe",
         [&] {
             ProgramRun r = headless("");
             r.arguments[2] = "/dev/stdin";
             return through_shell(r, "cat '" + dir_.write("piped.txt", script).string() + "' | ");
         },
         "/dev/stdin"},
        {"settings from a pipe",
         [&] {
             ProgramRun r = headless(script);
             r.arguments[4] = "/dev/stdin";
             return through_shell(r, "cat '" + config_.string() + "' | ");
         },
         (dir_.path() / "script.txt").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult result = run(c.make());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(contains(result.err, "the script " + c.script_name + " has ended"))
            << result.err;
        EXPECT_TRUE(fs::exists(out_ / "title.png"));
        fs::remove(out_ / "title.png");
    }
}

// --- Standard output --------------------------------------------------------------------------

TEST_F(Reliability, HelpAndVersionOnAFullOutputEndWithExitCodeOne) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        ProgramRun r;
        r.arguments = {option};
        const ProgramResult result = run(through_shell(r, "exec >/dev/full; "));
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err,
                  "zumplek: cannot write to standard output: No space left on device\n");
    }
}

}  // namespace
}  // namespace zumplek
