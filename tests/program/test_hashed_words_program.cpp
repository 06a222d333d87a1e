// The hashed operator words through the built program: `zumplek --hash-word` makes the lines,
// a settings file holding only those lines runs a headless pass that restarts and quits by the
// words, and on a terminal the word is read without echo.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/report/results_report.hpp"
#include "support/element_symbols.hpp"
#include "support/hungarian_locale.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::read_file;
using testing::TempDir;

constexpr const char* RESTART = "Következő tanuló";  // ő is typed as ö, and hashed so
constexpr const char* QUIT = "vége-az-órának";

std::string pass_script(const std::string& name) {
    std::string script = "type " + name + "\nkey Enter\ntype k\nkey Enter\n";
    for (const std::string& symbol : testing::ALL_SYMBOLS) {
        script += "type " + symbol + "\nkey Enter\nkey Enter\n";
    }
    return script;
}

class HashedWords : public ::testing::Test {
protected:
    // The settings line that `zumplek --hash-word PURPOSE` prints for `word` read from a file.
    std::string hash_line(const char* purpose, const std::string& word) {
        ProgramRun run;
        run.arguments = {"--hash-word", purpose};
        run.stdin_path = dir_.write("word.txt", word + "\n").string();
        const ProgramResult result = testing::run_program(run, dir_.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.find(word), std::string::npos);
        return result.out;
    }

    TempDir dir_;
};

TEST_F(HashedWords, MadeByTheProgramTheyRestartAndQuitAPass) {
    const std::string restart = hash_line("restart", RESTART);
    const std::string quit = hash_line("quit", QUIT);
    EXPECT_TRUE(restart.starts_with("RESTART_WORD_HASH = $argon2id$v=19$m=12288,t=3,p=1$"))
        << restart;
    EXPECT_TRUE(quit.starts_with("QUIT_WORD_HASH = $argon2id$v=19$m=12288,t=3,p=1$")) << quit;
    ASSERT_TRUE(restart.ends_with("\n") && quit.ends_with("\n"));

    const auto config = dir_.write(
        "zumplek.conf", "# hashed words only\n" + restart + quit +
                            "RESULTS_FILE = " + (dir_.path() / "results.csv").string() + "\n");
    // Anna's pass; a wrong word (the restart word in capitals), then the restart word; Béla's
    // pass; then the quit word with blanks around it, which line input removes.
    const std::string script = pass_script("Anna") + "type KÖVETKEZÖ TANULÓ\nkey Enter\n" +
                               "type " + RESTART + "\nkey Enter\n" + pass_script("Béla") +
                               "type   " + QUIT + "  \nkey Enter\n";
    ProgramRun run;
    run.arguments = {"--headless", "--script", dir_.write("script.txt", script).string(),
                     "--config", config.string()};
    const ProgramResult result = testing::run_program(run, dir_.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The quit word's stop report, on the redirected standard output.
    EXPECT_NE(result.out.find("STOP in module ZUMPLEK  at address"), std::string::npos)
        << result.out;
    const std::vector<CsvRow> rows = parse_csv(read_file(dir_.path() / "results.csv"));
    ASSERT_EQ(rows.size(), 3u);  // the header, Anna, and Béla after the restart word
    EXPECT_EQ(rows[1].cells[1], "Anna");
    EXPECT_EQ(rows[2].cells[1], "Béla");
}

TEST_F(HashedWords, AWordTheSettingsWouldRefuseIsNotHashed) {
    for (const std::string word : {" pim", "a,b", "\"pim", ""}) {
        ProgramRun run;
        run.arguments = {"--hash-word", "quit"};
        run.stdin_path = dir_.write("word.txt", word + "\n").string();
        const ProgramResult result = testing::run_program(run, dir_.path());
        EXPECT_EQ(result.exit_code, 1) << word;
        EXPECT_EQ(result.out, "") << word;
        EXPECT_TRUE(result.err.starts_with("zumplek: the word ")) << result.err;
    }
}

// A word is counted as the prompt takes it, a character a letter (é is one), and a short one
// is hashed all the same, with a warning in the teacher's language before its line.
TEST_F(HashedWords, AWordShorterThanTenCharactersIsHashedWithAWarning) {
    struct Case {
        std::string word;
        std::map<std::string, std::string> environment;
        std::string warning;  // empty: none
    };
    const std::string english_nine =
        "zumplek: the word is only 9 characters long; a word of fewer than 10 characters is "
        "guessed from its hash in minutes, so use a longer one\n";
    const std::vector<Case> cases = {
        {"kémiaóra1", {}, english_nine},  // 11 bytes of UTF-8, 9 characters
        {"hidrogén1", {}, english_nine},
        {"x",
         {},
         "zumplek: the word is only 1 character long; a word of fewer than 10 characters is "
         "guessed from its hash in minutes, so use a longer one\n"},
        {"kémiaóra12", {}, ""},
        {"hidrogén1", testing::hungarian_environment(),
         "zumplek: a jelszó csak 9 karakter hosszú; a 10 karakternél rövidebb jelszót a "
         "hasítóértékéből percek alatt ki lehet találni, ezért válasszon hosszabbat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ProgramRun run;
        run.arguments = {"--hash-word", "quit"};
        run.environment = c.environment;
        run.stdin_path = dir_.write("word.txt", c.word + "\n").string();
        const ProgramResult result = testing::run_program(run, dir_.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, c.warning);
        EXPECT_TRUE(result.out.starts_with("QUIT_WORD_HASH = $argon2id$")) << result.out;
    }
}

TEST_F(HashedWords, ALineThatCannotBeWrittenEndsWithExitCodeOne) {
    struct Case {
        const char* output;  // the shell's redirection of standard output
        const char* cause;
    };
    for (const Case& c :
         {Case{">/dev/full", "No space left on device"}, Case{">&-", "Bad file descriptor"}}) {
        SCOPED_TRACE(c.output);
        ProgramRun run;
        run.program = "/bin/sh";
        run.arguments = {"-c", std::string("exec \"$0\" --hash-word quit ") + c.output,
                         testing::PROGRAM.string()};
        run.stdin_path = dir_.write("word.txt", std::string(QUIT) + "\n").string();
        const ProgramResult result = testing::run_program(run, dir_.path());
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err,
                  std::string("zumplek: cannot write to standard output: ") + c.cause + "\n");
    }
}

// Reads what the terminal shows until `wanted` has come or 10 s have passed.
std::string read_until(int fd, const std::string& wanted, std::string shown = {}) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shown.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    return shown;
}

TEST(HashWordOnATerminal, AsksTwiceAndShowsNothingOfTheWord) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(testing::PROGRAM.c_str(), "zumplek", "--hash-word", "quit", nullptr);
        ::_exit(127);
    }
    std::string shown = read_until(terminal, "(it does not show): ");
    ASSERT_NE(shown.find("The quit word, QUIT_WORD (it does not show)"), std::string::npos)
        << shown;
    ASSERT_EQ(::write(terminal, "titkos-szo\n", 11), 11);
    shown = read_until(terminal, "Once more: ", shown);
    ASSERT_EQ(::write(terminal, "titkos-szo\n", 11), 11);
    shown = read_until(terminal, "QUIT_WORD_HASH = $argon2id$", shown);
    const std::size_t line = shown.find("QUIT_WORD_HASH");
    while (line != std::string::npos && shown.find('\n', line) == std::string::npos) {
        const std::size_t before = shown.size();
        shown = read_until(terminal, "\n", shown);
        if (shown.size() == before) break;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(shown.find("titkos"), std::string::npos) << shown;
}

}  // namespace
}  // namespace zumplek
