// The classroom lock through the built program, headless: Ctrl+C and Ctrl+Break at every kind
// of prompt change nothing, and the pass ends only by the quit word. (The window's close
// button, Alt+F4 and the signals are tried in a real window: tests/window/lock_pass.sh.)
#include <gtest/gtest.h>

#include <string>

#include "support/element_symbols.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

ProgramResult play(TempDir& dir, const std::string& lock_line) {
    const std::string breaks = "key Ctrl+C\nkey Ctrl+Break\nkey Ctrl+ScrollLock\n";
    std::string script = breaks + "type Anna\nkey Enter\n" + breaks + "type k\nkey Enter\n";
    for (const std::string& symbol : testing::ALL_SYMBOLS) {
        script += breaks + "type " + symbol + "\nkey Enter\n" + breaks + "key Enter\n";
    }
    script += breaks + "type hoxa\nkey Enter\n";
    ProgramRun run;
    run.arguments = {
        "--headless", "--script", dir.write("s.txt", script).string(), "--config",
        dir.write("z.conf", "RESTART_WORD = pim\nQUIT_WORD = hoxa\n" + lock_line).string()};
    return testing::run_program(run, dir.path());
}

TEST(ClassroomLock, IgnoresTheBreakKeysAtEveryPrompt) {
    TempDir dir;
    const ProgramResult locked = play(dir, "LOCK = true\n");
    EXPECT_EQ(locked.exit_code, 0) << locked.err;
    EXPECT_EQ(locked.out.find("*Break*"), std::string::npos) << locked.out;
    EXPECT_NE(locked.out.find("STOP in module ZUMPLEK"), std::string::npos) << locked.out;

    // Without the lock the first Ctrl+C ends the drill.
    const ProgramResult open = play(dir, "LOCK = false\n");
    EXPECT_EQ(open.exit_code, 0) << open.err;
    EXPECT_EQ(open.out, "*Break*");
}

}  // namespace
}  // namespace zumplek
