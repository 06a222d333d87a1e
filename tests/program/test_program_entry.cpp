// The whole program through its built binary: the command line, the settings at start, and
// each way it ends, with its exit code and what it writes on its standard streams.
#include <gtest/gtest.h>

#include <string>

#include "support/element_symbols.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::blocks_termination;
using testing::ChildProgram;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

// Starts the built binary with chosen arguments, environment and input, and compares its exit code
// and both output streams with what is expected. The fixture gives each test a temporary folder
// with a valid settings file. Most headless tests take a ready command from headless(), change its
// last argument, its input or its options where needed, and pass it to run(). Keys come from a
// script or from redirected standard input, and two tests open a window on SDL's dummy drivers
// instead. Runs that handle the secret words also check that none of them leaks into the output.
constexpr const char* RESTART = "ujra7";
constexpr const char* QUIT = "vege9";

std::string settings_with(const char* restart, const char* quit) {
    return std::string("RESTART_WORD = ") + restart + "\nQUIT_WORD = " + quit + "\n";
}

// A pupil's whole pass as a script: the name, the start key, 30 wrong answers each with its
// continue prompt, and then `operator_line` at the final prompt.
std::string whole_pass_script(const std::string& operator_line) {
    std::string script = "type Anna\nkey Enter\ntype k\nkey Enter\n";
    // The count must match the length of the drill: with fewer rounds the operator's line would be
    // typed as an answer, not at the final prompt.
    for (int question = 1; question <= 30; ++question) script += "type x\nkey Enter\nkey Enter\n";
    return script + "type " + operator_line + "\nkey Enter\n";
}

class ProgramEntry : public ::testing::Test {
protected:
    ProgramEntry() { config_ = dir_.write("words.conf", settings_with(RESTART, QUIT)); }

    // The headless program with the test's settings, playing `script`.
    ProgramRun headless(const std::string& script) {
        ProgramRun run;
        // The settings path stays last, because tests replace it through arguments.back(). The
        // script has a fixed name, so a second call overwrites the first script.
        run.arguments = {"--headless", "--script", dir_.write("script.txt", script).string(),
                         "--config", config_.string()};
        return run;
    }
    ProgramResult run(const ProgramRun& r) { return testing::run_program(r, dir_.path()); }
    ProgramResult run_with(std::vector<std::string> arguments) {
        ProgramRun r;
        r.arguments = std::move(arguments);
        return run(r);
    }

    // Searches both streams for the fixture's two words and two others. The checks are not fatal,
    // so one call reports every word that leaked.
    static void expect_no_word(const ProgramResult& result) {
        for (const char* word : {RESTART, QUIT, "pim", "hoxa"}) {
            EXPECT_EQ(result.out.find(word), std::string::npos) << word;
            EXPECT_EQ(result.err.find(word), std::string::npos) << word;
        }
    }

    TempDir dir_;
    std::filesystem::path config_;
};

TEST_F(ProgramEntry, VersionAndHelp) {
    const ProgramResult version = run_with({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out,
              "zumplek 1.0.0\n"
              "Copyright (C) 2026 ZUMPLEK developers\n"
              "License MIT: <https://opensource.org/licenses/MIT>.\n"
              "The built-in font is from Debian's console-data, under the GNU GPL version 2.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");

    const ProgramResult help = run_with({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: zumplek")) << help.out;
    EXPECT_EQ(help.err, "");
    expect_no_word(help);
}

TEST_F(ProgramEntry, ABadCommandLineEndsWithExitCodeTwo) {
    // An unknown option, an option without its value, and --script and --headless each without the
    // other. Exit code 2 sets these apart from bad settings or a bad script, which give 1.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--config"}, {"--script", "s.txt"}, {"--headless"}}) {
        const ProgramResult result = run_with(arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments.front();
        EXPECT_TRUE(result.err.starts_with("zumplek: ")) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(ProgramEntry, ABadSettingsFileStopsTheStartWithFileAndLine) {
    ProgramRun r = headless("");
    // Both keys get the same word, so the clash is found at the second line.
    r.arguments.back() = dir_.write("bad.conf", settings_with(QUIT, QUIT)).string();
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "zumplek: " + (dir_.path() / "bad.conf").string() +
                              ":2: QUIT_WORD is the same word as RESTART_WORD (line 1); the two "
                              "words must differ\n");
    // The message may name the keys and the lines, but must not quote the word that they share.
    expect_no_word(result);
}

TEST_F(ProgramEntry, AMissingConfigFileStopsTheStart) {
    ProgramRun r = headless("");
    r.arguments.back() = (dir_.path() / "absent.conf").string();
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("absent.conf: no such settings file"), std::string::npos);
}

TEST_F(ProgramEntry, WithNoSettingsAnywhereEveryPlaceIsNamed) {
    // A copy of the program in a folder that holds no settings beside it.
    std::filesystem::create_directories(dir_.path() / "bin");
    const auto program = dir_.path() / "bin" / "zumplek";
    // The search also looks beside the binary, where the built program has settings, so only a
    // copy elsewhere can find none.
    std::filesystem::copy_file(testing::PROGRAM, program);
    ProgramRun r;
    r.program = program;
    r.arguments = {"--headless", "--script", dir_.write("script.txt", "").string()};
    // Neither folder exists, which keeps the settings of whoever runs the test out of the search.
    r.environment = {{"XDG_CONFIG_HOME", (dir_.path() / "home").string()},
                     {"XDG_CONFIG_DIRS", (dir_.path() / "etc").string()}};
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 1);
    // The last two places follow from where the copy stands: for DIR/bin/zumplek they are
    // DIR/bin/zumplek.conf and DIR/share/zumplek/zumplek.conf.
    for (const char* place : {"home/zumplek/zumplek.conf", "etc/zumplek/zumplek.conf",
                              "bin/zumplek.conf", "share/zumplek/zumplek.conf"}) {
        EXPECT_NE(result.err.find((dir_.path() / place).string()), std::string::npos) << place;
    }
}

TEST_F(ProgramEntry, TheSettingsBesideTheProgramAreFound) {
    ProgramRun r;
    r.arguments = {"--headless", "--script", dir_.write("script.txt", "").string()};
    // Both XDG places are empty again, but the program now runs from where it was built, so the
    // file beside it is what ends the search.
    r.environment = {{"XDG_CONFIG_HOME", (dir_.path() / "home").string()},
                     {"XDG_CONFIG_DIRS", (dir_.path() / "etc").string()}};
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err.find("settings"), std::string::npos) << result.err;
}

TEST_F(ProgramEntry, ABadScriptNamesFileAndLine) {
    const ProgramResult result = run(headless("type Anna\nfrobnicate\n"));
    EXPECT_EQ(result.exit_code, 1);
    // The first line is valid and the second is not, so the message has to start with the script's
    // path and ":2: ".
    const std::string where = "zumplek: " + (dir_.path() / "script.txt").string() + ":2: ";
    EXPECT_TRUE(result.err.starts_with(where)) << result.err;
}

TEST_F(ProgramEntry, TheQuitWordEndsWithTheStopReportOnRedirectedOutput) {
    ProgramRun r = headless(whole_pass_script(QUIT));
    r.arguments.insert(r.arguments.end(), {"--audio-out", (dir_.path() / "pass.wav").string()});
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "\n\nSTOP in module ZUMPLEK  at address 1F4A:03C6\n");
    EXPECT_EQ(result.err, "");
    // The script typed the quit word in full, so this shows that the typed line is not echoed to
    // either stream.
    expect_no_word(result);
    // The platform was closed properly: the capture of the wrong-answer tones is written.
    EXPECT_GT(std::filesystem::file_size(dir_.path() / "pass.wav"), 44u);
}

TEST_F(ProgramEntry, TheRestartWordBeginsAnotherPass) {
    // The script runs out at the next title screen: the program ends as for a closed window.
    const ProgramResult result = run(headless(whole_pass_script(RESTART)));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The quit word would have printed the stop report; empty output shows that the restart word
    // took the other way.
    EXPECT_EQ(result.out, "");
    expect_no_word(result);
}

TEST_F(ProgramEntry, ABreakEndsWithExitCodeZero) {
    const ProgramResult result = run(headless("type Kiss\nkey Ctrl+C\n"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "*Break*");
}

TEST_F(ProgramEntry, AClosedWindowEndsAtOnceWithExitCodeZero) {
    // The script runs out while the name is being typed.
    const ProgramResult result = run(headless("type Kis\n"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");  // no report and no wait for a key
}

TEST_F(ProgramEntry, RedirectedInputEndingEarlyIsAFatalError) {
    // The script is empty so that the keys can come from standard input; a script with steps
    // beside redirected input is refused.
    ProgramRun r = headless("");
    r.stdin_path = dir_.write("input.txt", "Anna\nk\nN").string();  // the first answer is cut
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "\nInput past end of file in module ZUMPLEK  at address 1F4A:2B18\n");
}

TEST_F(ProgramEntry, AWholePassReadFromRedirectedInputWithLineFeeds) {
    std::string input = "Anna\nk\n";
    // One line answers and the empty one passes the continue prompt. With the name, the start key
    // and the quit word that makes 2 + 60 + 1 = 63 lines.
    for (int question = 1; question <= 30; ++question) input += "x\n\n";
    ProgramRun r = headless("");
    r.stdin_path = dir_.write("input.txt", input + QUIT + "\n").string();
    const ProgramResult result = run(r);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Standard output is redirected too: the stop report goes there, with no wait for a key.
    EXPECT_EQ(result.out, "\n\nSTOP in module ZUMPLEK  at address 1F4A:03C6\n");
    expect_no_word(result);
}

TEST_F(ProgramEntry, RedirectedInputFeedsAWindowAsItFeedsTheHeadlessProgram) {
    // SDL's dummy display: the lines come from the input's reader thread, not the keyboard.
    // Right answers, so that no wrong answer's tone holds the real clock.
    std::string pass = "Anna\nk\n";
    // Each symbol is one answer, and the empty line after it passes the continue prompt.
    for (const std::string& symbol : testing::ALL_SYMBOLS) pass += symbol + "\n\n";
    struct Case {
        std::string input;
        int exit_code;
        std::string out;
    };
    const Case cases[] = {
        {pass + QUIT + "\n", 0, "\n\nSTOP in module ZUMPLEK  at address 1F4A:03C6\n"},
        {"Anna\nk\nN", 1, "\nInput past end of file in module ZUMPLEK  at address 1F4A:2B18\n"},
    };
    for (const Case& c : cases) {
        ProgramRun r;
        // Without --headless the program opens its window, here on the dummy drivers, so no
        // display or sound card is needed.
        r.arguments = {"--config", config_.string()};
        r.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
        r.stdin_path = dir_.write("input.txt", c.input).string();
        const ProgramResult result = run(r);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_EQ(result.out, c.out);
        expect_no_word(result);
    }
}

TEST_F(ProgramEntry, TheExampleScriptReplaysAPassWithSnapshotsAndSound) {
    ProgramRun r;
    r.arguments = {"--headless", "--script",
                   std::string(ZUMPLEK_SOURCE_DIR) + "/examples/pupil_pass.txt", "--audio-out",
                   (dir_.path() / "pass.wav").string()};
    // The temporary folder holds no zumplek subfolder, so the search passes over both XDG places.
    r.environment = {{"XDG_CONFIG_HOME", dir_.path().string()},
                     {"XDG_CONFIG_DIRS", dir_.path().string()}};
    const ProgramResult result = run(r);  // the shipped settings beside the binary
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "\n\nSTOP in module ZUMPLEK  at address 1F4A:03C6\n");
    for (const char* name :
         {"title.png", "right_answer.png", "wrong_answer.png", "time_up.png", "results.png"})
        EXPECT_TRUE(std::filesystem::exists(dir_.path() / name)) << name;
    // A plain PCM WAV header takes 44 bytes, so a larger file holds samples as well.
    EXPECT_GT(std::filesystem::file_size(dir_.path() / "pass.wav"), 44u);
}

TEST_F(ProgramEntry, SigtermEndsCleanlyWithExitCodeZero) {
    // A window on SDL's dummy display, waiting at the title screen for a name.
    ProgramRun r;
    r.arguments = {"--config", config_.string()};
    r.environment = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    ChildProgram child(r, dir_.path());
    // Checked before the kill below: a pid of 0 or -1 would send the signal to the test's own
    // process group or to every process it may signal.
    ASSERT_GT(child.pid(), 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Until the program blocks SIGTERM, the signal's default action would kill it and the exit
    // code would not be 0. The deadline keeps a stuck start from hanging the test; the signal is
    // then sent anyway and the checks below judge the result.
    while (!blocks_termination(child.pid()) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child.pid(), SIGTERM);
    const ProgramResult result = child.finish();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace zumplek
