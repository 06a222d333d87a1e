// Every fault the program can meet in a classroom, tried on the built binary: no sound card, no
// display, settings missing, unreadable or bad, the window closed and termination signals at
// every screen, input ending early, and files that cannot be written. Each ends as promised,
// and the teacher's words appear in no output of any run.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/tone_renderer.hpp"
#include "support/element_symbols.hpp"
#include "support/read_wav.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::blocks_termination;
using testing::ChildProgram;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

// Words no message of the program could hold by chance.
constexpr const char* RESTART = "Zorbimax";
constexpr const char* QUIT = "Quelvartok";

const std::vector<std::string>& SYMBOLS = testing::ALL_SYMBOLS;

// Lines of redirected input (or of a script's `type` lines): the name, the start reply, and
// `answers` questions answered right, each with its continue Enter.
std::vector<std::string> pass_lines(int answers) {
    std::vector<std::string> lines{"Kovács Anna", "k"};
    for (int q = 0; q < answers; ++q) {
        lines.push_back(SYMBOLS[static_cast<std::size_t>(q)]);
        lines.push_back("");
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The same lines as a headless script.
std::string as_script(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines)
        script += (line.empty() ? "" : "type " + line + "\n") + "key Enter\n";
    return script;
}

class Faults : public ::testing::Test {
protected:
    Faults() {
        config_ = dir_.write("words.conf", std::string("RESTART_WORD = ") + RESTART +
                                               "\nQUIT_WORD = " + QUIT + "\n");
    }

    ProgramRun headless(const std::string& script, std::vector<std::string> more = {},
                        const std::string& script_name = "script.txt") {
        ProgramRun run;
        run.arguments = {"--headless", "--script", dir_.write(script_name, script).string(),
                         "--config", config_.string()};
        run.arguments.insert(run.arguments.end(), more.begin(), more.end());
        return run;
    }
    // A window on SDL's dummy display, with `audio` as the sound driver.
    ProgramRun window(const std::string& audio = "dummy") {
        ProgramRun run;
        run.arguments = {"--config", config_.string()};
        run.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", audio}};
        return run;
    }
    ProgramResult run(const ProgramRun& r) {
        ProgramResult result = testing::run_program(r, dir_.path());
        expect_no_word(result);
        return result;
    }

    static void expect_no_word(const ProgramResult& result) {
        for (const char* word : {RESTART, QUIT}) {
            EXPECT_EQ(result.out.find(word), std::string::npos) << word << " in " << result.out;
            EXPECT_EQ(result.err.find(word), std::string::npos) << word << " in " << result.err;
        }
    }

    TempDir dir_;
    std::filesystem::path config_;
};

constexpr const char* STOP_REPORT = "\n\nSTOP in module ZUMPLEK  at address 1F4A:03C6\n";
constexpr const char* SCRIPT_ENDED = "has ended; closing as if the window were closed\n";

// --- No sound card -------------------------------------------------------------------------

// The half-cycle lengths of the sound, in order, leaving out silences of three samples or
// more (a real clock may start a tone late, after a pause); a lone zero sample, where the wave
// crosses, belongs to the half-cycle.
std::vector<std::int64_t> half_cycles(const std::vector<std::int16_t>& samples) {
    std::vector<std::int64_t> lengths;
    std::size_t i = 0;
    while (i < samples.size()) {
        while (i < samples.size() && samples[i] == 0) ++i;  // a silence
        if (i == samples.size()) break;
        std::size_t start = i;
        bool negative = samples[i] < 0;
        for (; i < samples.size(); ++i) {
            if (samples[i] == 0) {
                if (i + 2 < samples.size() && samples[i + 1] == 0 && samples[i + 2] == 0) break;
                if (i + 2 >= samples.size()) break;
                continue;
            }
            if ((samples[i] < 0) != negative) {
                lengths.push_back(static_cast<std::int64_t>(i - start));
                start = i;
                negative = !negative;
            }
        }
        lengths.push_back(static_cast<std::int64_t>(i - start));
    }
    return lengths;
}

TEST_F(Faults, WithNoSoundDeviceTheDrillRunsSilentWithOneLineAndTheTonesKeepTheirTimes) {
    // Three wrong answers and the rest right, read at once from a file: the wrong answers'
    // tones follow one another with no gap (the third is held while the first sounds), and
    // the results screen's first tone right after them. (A machine that falls behind the real
    // clock may start one late, but never shorten it.)
    std::vector<std::string> lines{"Kovács Anna", "k"};
    for (int q = 0; q < 30; ++q)
        lines.insert(lines.end(), {q < 3 ? "x" : SYMBOLS[static_cast<std::size_t>(q)], ""});
    lines.push_back(QUIT);
    ProgramRun r = window("nosuchdevice");
    r.stdin_path = dir_.write("input.txt", joined(lines)).string();
    const auto wav = dir_.path() / "silent.wav";
    r.arguments.insert(r.arguments.end(), {"--audio-out", wav.string()});
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, STOP_REPORT);
    EXPECT_TRUE(result.err.starts_with("zumplek: no sound: ")) << result.err;
    EXPECT_TRUE(result.err.ends_with("; the drill runs silent\n")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;

    std::vector<std::int16_t> samples;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(read_wav(wav.string(), samples, rate, error)) << error;
    const std::vector<std::int64_t> lengths = half_cycles(samples);
    // 1000 Hz (divisor 1193) has half-cycles of 24 samples, 500 Hz (2386) of 48.
    std::int64_t wrong_tones = 0, first_results_tone = 0;
    std::size_t i = 0;
    for (; i < lengths.size() && lengths[i] < 36; ++i) wrong_tones += lengths[i];
    for (; i < lengths.size() && lengths[i] >= 36; ++i) first_results_tone += lengths[i];
    const double samples_per_period = 48000.0 * TIMER_PERIOD_DIVISOR / TIMER_HZ;
    // Each wrong answer's tone: 10 units of 33 periods, the edges within a half-cycle of where
    // the periods put them. The results tone (5 units) follows with no gap; the quit word, read
    // once the program may go on (under two periods left), cuts its end.
    EXPECT_NEAR(static_cast<double>(wrong_tones), 3 * 330 * samples_per_period, 48);
    EXPECT_LE(static_cast<double>(first_results_tone), 165 * samples_per_period + 48);
    EXPECT_GE(static_cast<double>(first_results_tone), 163 * samples_per_period - 48);
}

// --- No display ----------------------------------------------------------------------------

struct NoDisplayCase {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* cause;  // in the message after "cannot open the display: "
};

class NoDisplay : public Faults, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplay, EndsAtStartWithTheCauseAndLeavesNothingBehind) {
    ProgramRun r;
    const auto wav = dir_.path() / "never.wav";
    r.arguments = {"--config", config_.string(), "--audio-out", wav.string()};
    r.environment = GetParam().environment;
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("zumplek: cannot open the display: "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(GetParam().cause), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("cannot open the display: cannot"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(wav)) << "the capture file was made before the display";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"UnknownVideoDriver", {{"SDL_VIDEODRIVER", "nosuchdriver"}}, "nosuchdriver"},
        // No desktop at all: SDL would fall back to drawing off screen, seen by nobody.
        NoDisplayCase{"NoDesktop",
                      {{"SDL_VIDEODRIVER", ""},
                       {"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", ""},
                       {"XDG_RUNTIME_DIR", "/nonexistent"}},
                      "neither DISPLAY nor WAYLAND_DISPLAY is set"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Settings ------------------------------------------------------------------------------

TEST_F(Faults, SettingsMissingInAFolderOrBadStopTheStartNamingTheFile) {
    struct Case {
        const char* what;
        std::filesystem::path config;
        const char* cause;
    };
    std::filesystem::create_directories(dir_.path() / "folder.conf");
    const std::vector<Case> cases = {
        {"missing", dir_.path() / "none.conf", "none.conf"},
        {"a folder in its place", dir_.path() / "folder.conf", "folder.conf"},
        {"a bad line", dir_.write("bad.conf", std::string("RESTART_WORD ") + RESTART + "\n"),
         "bad.conf:1:"},
        {"the same word twice",
         dir_.write("same.conf",
                    std::string("RESTART_WORD = ") + RESTART + "\nQUIT_WORD = " + RESTART + "\n"),
         "same.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun r = headless("type never\n");
        r.arguments.back() = c.config.string();
        const ProgramResult result = run(r);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("zumplek: ")) << result.err;
        EXPECT_NE(result.err.find(c.cause), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("never"), std::string::npos) << "the drill must not start";
    }
}

TEST_F(Faults, UnreadableSettingsStopTheStartWithTheCause) {
    // Root reads any file, so the program runs as nobody when the test is root.
    const auto conf = dir_.write(
        "locked.conf", std::string("RESTART_WORD = ") + RESTART + "\nQUIT_WORD = " + QUIT + "\n");
    std::filesystem::permissions(conf, std::filesystem::perms::none);
    ProgramRun r = headless("type never\n");
    r.arguments.back() = conf.string();
    if (::geteuid() == 0) {
        if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
        std::filesystem::permissions(dir_.path() / "script.txt",
                                     std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
        // A copy in the test's folder: the build tree may lie where nobody cannot reach it.
        const auto program = dir_.path() / "zumplek";
        std::filesystem::copy_file(testing::PROGRAM, program);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
        r.arguments.insert(r.arguments.begin(),
                           {"--reuid=65534", "--regid=65534", "--clear-groups", program.string()});
        r.program = "/usr/bin/setpriv";
    }
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("locked.conf"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
}

// --- The window closed: the script ends while the program waits --------------------------

struct ScreenCase {
    const char* screen;
    std::vector<std::string> lines;  // typed lines that bring the program to that screen
    double wait_before_last = 0;     // seconds waited before the last line (for time up)
};

std::vector<std::string> lines_then(std::vector<std::string> lines,
                                    const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const std::vector<ScreenCase> SCREENS = {
    {"title", {}},
    {"instruction", {"Kovács Anna"}},
    {"question", {"Kovács Anna", "k"}},
    {"continue prompt", {"Kovács Anna", "k", "H"}},
    {"time-up screen", {"Kovács Anna", "k", "H"}, 400},  // then its own continue prompt
    {"results", pass_lines(30)},
};

TEST_F(Faults, TheWindowClosedAtEveryScreenEndsAtOnceWithExitCodeZero) {
    for (const ScreenCase& c : SCREENS) {
        SCOPED_TRACE(c.screen);
        std::string script = as_script(c.lines);
        if (c.wait_before_last > 0) {
            script = as_script({c.lines.begin(), c.lines.end() - 1}) + "wait " +
                     std::to_string(c.wait_before_last) + "\n" + as_script({c.lines.back(), ""});
        }
        const auto wav = dir_.path() / "closed.wav";
        const ProgramResult result = run(headless(script, {"--audio-out", wav.string()}));
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "");  // no report
        EXPECT_TRUE(result.err.starts_with("zumplek: the script ")) << result.err;
        EXPECT_TRUE(result.err.ends_with(SCRIPT_ENDED)) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_GE(std::filesystem::file_size(wav), 44u);
    }
}

TEST_F(Faults, TheWindowClosedAtHitAnyKeyEndsThatWaitWithExitCodeZero) {
    // With standard output on the screen the stop report waits for a key; the script ends.
    ProgramRun r = headless(as_script(lines_then(pass_lines(30), {QUIT})));
    std::string command = "exec";
    for (const std::string& a : r.arguments) command += " '" + a + "'";
    r.arguments = {"-c",
                   "exec '" + testing::PROGRAM.string() + "'" + command.substr(4) + " >/dev/null"};
    r.program = "/bin/sh";
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(result.err.ends_with(SCRIPT_ENDED)) << result.err;
}

// --- Termination signals at every prompt, through the built binary ------------------------

// A pipe that the test holds open as the program's standard input: its lines come when the
// test writes them, and a silent pipe holds the program at its prompt.
class InputPipe {
public:
    explicit InputPipe(const std::filesystem::path& path) : path_(path) {
        ::mkfifo(path.c_str(), 0600);
        fd_ = ::open(path.c_str(), O_RDWR);  // a writer exists, so the child's open returns
    }
    ~InputPipe() {
        if (fd_ >= 0) ::close(fd_);
    }
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;

    void write(const std::string& text) const {
        ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    bool drained() const {
        int waiting = 0;
        return ::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting == 0;
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

TEST_F(Faults, ATerminationSignalAtEveryPromptOfRedirectedInputEndsCleanly) {
    // Each line-input screen but the time-up screen, which a real clock reaches only after six
    // minutes (the in-process test below covers it); SDL's dummy display with a sound device.
    for (const int signal : {SIGTERM, SIGHUP}) {
        for (const ScreenCase& c : SCREENS) {
            if (c.wait_before_last > 0) continue;
            SCOPED_TRACE(std::string(c.screen) + (signal == SIGTERM ? ", SIGTERM" : ", SIGHUP"));
            const InputPipe input(dir_.path() / "input.pipe");
            ProgramRun r = window();
            r.stdin_path = input.path();
            ChildProgram child(r, dir_.path());
            ASSERT_GT(child.pid(), 0);
            input.write(joined(c.lines));
            // Held: everything written has been read, and the signals are in the watcher's
            // hands; then a moment for the program to settle into its wait for more input.
            const auto held = [&] { return input.drained() && blocks_termination(child.pid()); };
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!held() && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_TRUE(held()) << "the program never read the lines that bring it there";
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(child.pid(), signal);
            const ProgramResult result = child.finish(std::chrono::seconds(20));
            expect_no_word(result);
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "");
            std::filesystem::remove(dir_.path() / "input.pipe");
        }
    }
}

TEST_F(Faults, ASignalAtTheTitleOfAWindowEndsCleanly) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        ChildProgram child(window(), dir_.path());
        ASSERT_GT(child.pid(), 0);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!blocks_termination(child.pid()) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child.pid(), signal);
        const ProgramResult result = child.finish(std::chrono::seconds(20));
        expect_no_word(result);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
}

// --- Standard input ending early -----------------------------------------------------------

TEST_F(Faults, RedirectedInputEndingAtAnyPromptIsInputPastEndOfFile) {
    for (const ScreenCase& c : SCREENS) {
        if (c.wait_before_last > 0) continue;
        SCOPED_TRACE(c.screen);
        ProgramRun r = headless("");
        r.stdin_path = dir_.write("input.txt", joined(c.lines) + "Na").string();  // cut short
        const ProgramResult result = run(r);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "\nInput past end of file in module ZUMPLEK  at address 1F4A:2B18\n");
    }
}

// --- Files that cannot be written ----------------------------------------------------------

TEST_F(Faults, ASnapshotOrCapturePathThatCannotBeWrittenEndsWithItsName) {
    const std::string nowhere = (dir_.path() / "no-such-folder" / "file").string();
    struct Case {
        const char* what;
        ProgramRun run;
    };
    ProgramRun sdl_capture = window();
    sdl_capture.arguments.insert(sdl_capture.arguments.end(), {"--audio-out", nowhere + ".wav"});
    const std::vector<Case> cases = {
        {"snapshot", headless("type Anna\nsnapshot " + nowhere + ".png\n", {}, "snap.txt")},
        {"headless capture",
         headless("type Anna\n", {"--audio-out", nowhere + ".wav"}, "capture.txt")},
        {"window capture", sdl_capture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult result = run(c.run);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("zumplek: ")) << result.err;
        EXPECT_NE(result.err.find(nowhere), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("No such file or directory"), std::string::npos) << result.err;
    }
}

TEST_F(Faults, AResultsFileThatCannotBeWrittenStopsTheStart) {
    const std::string nowhere = (dir_.path() / "no-such-folder" / "eredmenyek.csv").string();
    config_ = dir_.write("words.conf", std::string("RESTART_WORD = ") + RESTART + "\nQUIT_WORD = " +
                                           QUIT + "\nRESULTS_FILE = " + nowhere + "\n");
    ProgramRun r = headless("");
    r.stdin_path = dir_.write("input.txt", joined(lines_then(pass_lines(30), {RESTART})) +
                                               joined(lines_then(pass_lines(30), {QUIT})))
                       .string();
    const ProgramResult result = run(r);
    // Checked at start, so the teacher learns of it before the first pupil sits down.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "zumplek: RESULTS_FILE " + nowhere +
                              ": its folder cannot be used: No such file or directory\n");
}

}  // namespace
}  // namespace zumplek
