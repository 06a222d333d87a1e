// The headless backend's script: what each line means and how a bad line is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/script.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using std::chrono::nanoseconds;

// Feeds small scripts to parse_script and load_script and compares the outcome with exact key
// presses, durations, paths, line numbers and error texts. Good lines go through tables of
// parameterized cases, one for keys and one for waits, and tests of whole scripts check what
// surrounds the commands: numbering, line endings, blank lines and comments. Bad lines go through
// a third table that compares the whole message of the ScriptError. The last tests write real
// files into a temporary folder, because load_script must also decide which paths it will read at
// all.
constexpr Modifiers CTRL{false, true, false};
constexpr Modifiers SHIFT{true, false, false};
constexpr Modifiers ALT{false, false, true};
// The three flags stand in the order Shift, Ctrl, Alt, so swapping two of them would still compile
// but test another combination.
constexpr Modifiers CTRL_SHIFT{true, true, false};
constexpr Modifiers CTRL_ALT{false, true, true};

// Parses a line that must hold exactly one key or type command and returns a copy of its presses,
// since the script itself ends with the call. Google Test's ASSERT macros cannot be used in a
// function that returns a value, so it reports with EXPECT and then returns an empty list by hand.
std::vector<KeyPress> keys_of(const std::string& line) {
    const Script script = parse_script(line, "t.script");
    EXPECT_EQ(script.lines.size(), 1u) << line;
    // Without this return a script with no lines would be indexed at 0 just below.
    if (script.lines.size() != 1) return {};
    // get_if gives null when the line holds a wait or a snapshot, which becomes a reported failure
    // rather than an exception.
    const auto* keys = std::get_if<ScriptKeys>(&script.lines[0].step);
    EXPECT_NE(keys, nullptr) << line;
    return keys ? keys->keys : std::vector<KeyPress>{};
}

// One script line and the presses it must give, in order; an extra or a missing press fails the
// case too.
struct KeysCase {
    std::string line;
    std::vector<KeyPress> keys;
};

class ScriptKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ScriptKeysTest, GivesTheseKeyPresses) {
    EXPECT_EQ(keys_of(GetParam().line), GetParam().keys) << GetParam().line;
}

// Shorthand for a press whose character is one ASCII byte. Accented letters take two bytes in
// UTF-8 and do not fit a char, so the table writes their code page 437 value, such as 0x82 for é.
KeyPress typed(char c) {
    return KeyPress::typed(static_cast<std::uint8_t>(c));
}

// After "type" a single blank separates the command from its text and later blanks are typed:
// "type  x " gives blank, x, blank. After "key" blanks and tabs only separate names. A plus sign
// joins modifiers but is also a key: "+" alone types it, and "Ctrl++" is plus with Ctrl. Letters
// under Ctrl or Alt are stored in lower case, so "Ctrl+C" and "Ctrl+c" give equal presses, while
// plain "k" and "K" stay different. A letter that code page 437 lacks keeps its original beside
// the substitute: ő is 0x94 with U'ő'.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptKeysTest,
    ::testing::Values(
        // type: one key press per character, blanks included, in code page 437.
        KeysCase{"type H", {typed('H')}},
        KeysCase{"type Na 1", {typed('N'), typed('a'), typed(' '), typed('1')}},
        KeysCase{"type  x ", {typed(' '), typed('x'), typed(' ')}},
        KeysCase{"type #1", {typed('#'), typed('1')}},
        KeysCase{"type Szén", {typed('S'), typed('z'), KeyPress::typed(0x82), typed('n')}},
        KeysCase{"type ÉőŰ",
                 {KeyPress::typed(0x90), KeyPress::typed(0x94, U'ő'), KeyPress::typed(0x9A, U'Ű')}},
        KeysCase{"type a€b", {typed('a'), KeyPress::unmappable(), typed('b')}},
        // ¶, § and ♪ are the symbols the font draws for the control codes 20, 21 and 13: typed,
        // they have no form, so that they never act as Ctrl+T, Ctrl+U or Enter.
        KeysCase{"type ¶§♪", std::vector<KeyPress>(3, KeyPress::unmappable())},
        KeysCase{"type type", {typed('t'), typed('y'), typed('p'), typed('e')}},
        KeysCase{"   type k", {typed('k')}},
        // key: named keys, single characters, modifiers.
        KeysCase{"key Enter", {KeyPress::pressed(Key::enter)}},
        KeysCase{"key Escape Backspace Tab Delete Insert",
                 {KeyPress::pressed(Key::escape), KeyPress::pressed(Key::backspace),
                  KeyPress::pressed(Key::tab), KeyPress::pressed(Key::delete_key),
                  KeyPress::pressed(Key::insert)}},
        KeysCase{"key Home End Left Right Up Down PageUp PageDown",
                 {KeyPress::pressed(Key::home), KeyPress::pressed(Key::end),
                  KeyPress::pressed(Key::left), KeyPress::pressed(Key::right),
                  KeyPress::pressed(Key::up), KeyPress::pressed(Key::down),
                  KeyPress::pressed(Key::page_up), KeyPress::pressed(Key::page_down)}},
        KeysCase{
            "key F1 F10 F12",
            {KeyPress::pressed(Key::f1), KeyPress::pressed(Key::f10), KeyPress::pressed(Key::f12)}},
        KeysCase{"key Break ScrollLock PrintScreen",
                 {KeyPress::pressed(Key::break_key), KeyPress::pressed(Key::scroll_lock),
                  KeyPress::pressed(Key::print_screen)}},
        KeysCase{"key Space", {typed(' ')}},
        KeysCase{"key Ctrl+Space", {KeyPress::pressed(Key::space, CTRL)}},
        KeysCase{"key k K 7 + ?", {typed('k'), typed('K'), typed('7'), typed('+'), typed('?')}},
        KeysCase{"key Ctrl+C Ctrl+c",
                 {KeyPress::with_symbol('c', CTRL), KeyPress::with_symbol('c', CTRL)}},
        KeysCase{"key Alt+X", {KeyPress::with_symbol('x', ALT)}},
        KeysCase{"key Ctrl+Shift+A", {KeyPress::with_symbol('a', CTRL_SHIFT)}},
        KeysCase{"key Ctrl++ Ctrl+-",
                 {KeyPress::with_symbol('+', CTRL), KeyPress::with_symbol('-', CTRL)}},
        KeysCase{"key Ctrl+Break", {KeyPress::pressed(Key::break_key, CTRL)}},
        KeysCase{"key Ctrl+ScrollLock", {KeyPress::pressed(Key::scroll_lock, CTRL)}},
        KeysCase{"key Ctrl+Left Shift+Tab",
                 {KeyPress::pressed(Key::left, CTRL), KeyPress::pressed(Key::tab, SHIFT)}},
        KeysCase{"key Alt+Ctrl+End", {KeyPress::pressed(Key::end, CTRL_ALT)}},
        KeysCase{"key Shift+F5", {KeyPress::pressed(Key::f5, SHIFT)}},
        KeysCase{"key\tEnter\t Enter  ",
                 {KeyPress::pressed(Key::enter), KeyPress::pressed(Key::enter)}}));

// Blank lines and comments give no command but still count, so the four commands carry the numbers
// 3, 4, 6 and 8. Error messages use the same numbering, and it must match what an editor shows.
TEST(Script, KeepsLineNumbersAndOrderOfEveryCommand) {
    const Script script = parse_script(
        "# a pupil\n"
        "\n"
        "type Kovács\n"
        "key Enter\n"
        "   \t\n"
        "wait 359.5\n"
        "  # indented comment\n"
        "snapshot out/title screen.png  \n",
        "pupil.script");
    EXPECT_EQ(script.file_name, "pupil.script");
    // Stops the test here if the count is wrong, because the indexing below would run past the
    // end.
    ASSERT_EQ(script.lines.size(), 4u);
    EXPECT_EQ(script.lines[0].line_number, 3);
    // "Kovács" is seven bytes in UTF-8 but six characters, and the presses follow the characters.
    EXPECT_EQ(std::get<ScriptKeys>(script.lines[0].step).keys.size(), 6u);
    EXPECT_EQ(script.lines[1].line_number, 4);
    EXPECT_EQ(std::get<ScriptKeys>(script.lines[1].step).keys,
              std::vector<KeyPress>{KeyPress::pressed(Key::enter)});
    EXPECT_EQ(script.lines[2].line_number, 6);
    // 359.5 seconds are 359,500,000,000 nanoseconds. std::get throws if the step is of another
    // kind, so the line checks the kind as well.
    EXPECT_EQ(std::get<ScriptWait>(script.lines[2].step).duration, nanoseconds(359'500'000'000));
    EXPECT_EQ(script.lines[3].line_number, 8);
    // The two blanks at the end are cut off, but the one inside the path belongs to the file name.
    EXPECT_EQ(std::get<ScriptSnapshot>(script.lines[3].step).path, "out/title screen.png");
}

TEST(Script, StripsTheCarriageReturnOfEachLine) {
    const Script script = parse_script("type ab\r\n# note\r\nwait 1\r\nkey Enter\r\n", "w.script");
    ASSERT_EQ(script.lines.size(), 3u);
    EXPECT_EQ(std::get<ScriptKeys>(script.lines[0].step).keys,
              (std::vector<KeyPress>{typed('a'), typed('b')}));
    EXPECT_EQ(std::get<ScriptWait>(script.lines[1].step).duration, nanoseconds(1'000'000'000));
    EXPECT_EQ(script.lines[2].line_number, 4);
}

TEST(Script, SkipsAByteOrderMarkBeforeTheFirstLineOnly) {
    // The three bytes are the UTF-8 byte order mark. A hex escape in a literal takes in every hex
    // digit that follows, so this works only because "w" is not one.
    const Script script = parse_script("\xEF\xBB\xBFwait 1\r\ntype a\r\n", "bom.script");
    ASSERT_EQ(script.lines.size(), 2u);
    EXPECT_EQ(std::get<ScriptWait>(script.lines[0].step).duration, nanoseconds(1'000'000'000));
    EXPECT_EQ(script.lines[1].line_number, 2);
    // Anywhere else it is a character of the line.
    EXPECT_THROW(parse_script("type a\n\xEF\xBB\xBFwait 1\n", "bom.script"), ScriptError);
}

// Having nothing to do is valid: both scripts give an empty list and no ScriptError.
TEST(Script, AnEmptyScriptHasNoLines) {
    EXPECT_TRUE(parse_script("", "e.script").lines.empty());
    EXPECT_TRUE(parse_script("\n# only a comment\n\n", "e.script").lines.empty());
}

// The number as written after "wait" and the nanoseconds it must become. The longest wait is
// 360,000,000,000,000 nanoseconds, far beyond 32 bits.
struct WaitCase {
    std::string number;
    std::int64_t nanos;
};

class ScriptWaitTest : public ::testing::TestWithParam<WaitCase> {};

// Compares whole nanoseconds without a tolerance, so a conversion that is off by a single one
// fails.
TEST_P(ScriptWaitTest, IsExactToTheNanosecond) {
    const Script script = parse_script("wait " + GetParam().number, "w.script");
    ASSERT_EQ(script.lines.size(), 1u);
    EXPECT_EQ(std::get<ScriptWait>(script.lines[0].step).duration, nanoseconds(GetParam().nanos))
        << GetParam().number;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ScriptWaitTest,
    ::testing::Values(WaitCase{"0", 0}, WaitCase{"0.0", 0}, WaitCase{"359.5", 359'500'000'000},
                      WaitCase{"0.001", 1'000'000}, WaitCase{"0.1", 100'000'000},
                      WaitCase{"0.3", 300'000'000}, WaitCase{"0.000000001", 1},
                      WaitCase{"5.999999999", 5'999'999'999}, WaitCase{"360", 360'000'000'000},
                      WaitCase{"007.250", 7'250'000'000}, WaitCase{"2.", 2'000'000'000},
                      WaitCase{".5", 500'000'000}, WaitCase{"86400", 86'400'000'000'000},
                      // The longest: the 100 hours that the drill's clock can show.
                      WaitCase{"360000", 360'000'000'000'000}));

// The content may span several lines, since some faults show only on a later one. The message is
// the complete text, file name and line number included, so rewording an error in the parser means
// changing it here too.
struct ErrorCase {
    std::string content;
    std::string message;
};

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The name given to the parser is the one each expected message begins with. A script that is
// accepted must fail the case explicitly, as the catch block would then never run.
TEST_P(ScriptErrorTest, NamesTheFileTheLineAndTheFault) {
    try {
        parse_script(GetParam().content, "bad.script");
        ADD_FAILURE() << "no error for: " << GetParam().content;
    } catch (const ScriptError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, ScriptErrorTest,
    ::testing::Values(
        ErrorCase{"tpye H\n",
                  "bad.script:1: unknown command \"tpye\" (type, key, wait or snapshot)"},
        ErrorCase{"# ok\n\nType H\n",
                  "bad.script:3: unknown command \"Type\" (type, key, wait or snapshot)"},
        ErrorCase{"type\n", "bad.script:1: type: missing the text to type"},
        ErrorCase{"type \n", "bad.script:1: type: missing the text to type"},
        ErrorCase{"type a\tb\n",
                  "bad.script:1: type: a control character in the text (write such keys "
                  "with \"key\")"},
        ErrorCase{"type \xE9t\n", "bad.script:1: type: the text is not valid UTF-8"},
        ErrorCase{"key\n", "bad.script:1: key: missing the key names"},
        ErrorCase{"key   \r\n", "bad.script:1: key: missing the key names"},
        ErrorCase{"key Enter enter\n", "bad.script:1: key: unknown key name \"enter\""},
        ErrorCase{"key Return\n", "bad.script:1: key: unknown key name \"Return\""},
        ErrorCase{"key F13\n", "bad.script:1: key: unknown key name \"F13\""},
        ErrorCase{"key ctrl+C\n", "bad.script:1: key: unknown key name \"ctrl+C\""},
        ErrorCase{"key Ctrl+\n", "bad.script:1: key: unknown key name \"Ctrl+\""},
        ErrorCase{"key Ctrl+Ctrl+C\n",
                  "bad.script:1: key: \"Ctrl\" given twice in \"Ctrl+Ctrl+C\""},
        ErrorCase{"key Shift+a\n",
                  "bad.script:1: key: \"Shift+a\": write the character that Shift types "
                  "instead"},
        ErrorCase{"key Ctrl+é\n", "bad.script:1: key: unknown key name \"Ctrl+é\""},
        ErrorCase{"wait\n", "bad.script:1: wait: missing the number of seconds"},
        ErrorCase{"wait 1 2\n", "bad.script:1: wait: one number of seconds, not \"1 2\""},
        ErrorCase{"wait -1\n",
                  "bad.script:1: wait: bad number of seconds \"-1\" (a decimal number such as "
                  "359.5 is expected)"},
        ErrorCase{"wait 1,5\n",
                  "bad.script:1: wait: bad number of seconds \"1,5\" (a decimal number such as "
                  "359.5 is expected)"},
        ErrorCase{"wait .\n",
                  "bad.script:1: wait: bad number of seconds \".\" (a decimal number such as "
                  "359.5 is expected)"},
        ErrorCase{"wait 1e3\n",
                  "bad.script:1: wait: bad number of seconds \"1e3\" (a decimal number such as "
                  "359.5 is expected)"},
        ErrorCase{"wait 1.2.3\n",
                  "bad.script:1: wait: bad number of seconds \"1.2.3\" (two decimal points)"},
        ErrorCase{"wait 0.0000000001\n",
                  "bad.script:1: wait: bad number of seconds \"0.0000000001\" (finer than a "
                  "nanosecond)"},
        ErrorCase{"wait 99999999999\n",
                  "bad.script:1: wait: bad number of seconds \"99999999999\" (longer than "
                  "360000 seconds, the 100 hours that the drill's clock can show)"},
        ErrorCase{"wait 360000.000000001\n",
                  "bad.script:1: wait: bad number of seconds \"360000.000000001\" (longer than "
                  "360000 seconds, the 100 hours that the drill's clock can show)"},
        // Each alone fitted the clock's range once; two of them overflowed the virtual clock.
        ErrorCase{"wait 9223372035\nwait 9223372035\n",
                  "bad.script:1: wait: bad number of seconds \"9223372035\" (longer than "
                  "360000 seconds, the 100 hours that the drill's clock can show)"},
        ErrorCase{"wait 200000\ntype a\n# more\nwait 160000.5\n",
                  "bad.script:4: wait: the script's waits come to more than 360000 seconds, the "
                  "100 hours that the drill's clock can show"},
        ErrorCase{"snapshot\n", "bad.script:1: snapshot: missing the file name"},
        ErrorCase{"type a\r\nwait 1\r\nsnapshot  \r\n",
                  "bad.script:3: snapshot: missing the file name"}));

// Google Test builds a new fixture object for each test, so each has its own folder member and the
// tests share no files.
class ScriptFile : public ::testing::Test {
protected:
    testing::TempDir dir_;
};

// The script keeps the full path it was loaded from, not only the last part, so that messages lead
// back to the file.
TEST_F(ScriptFile, LoadsAndParsesTheFileUnderItsName) {
    const std::string path = dir_.write("pupil.script", "type Fe\nkey Enter\nwait 2.5\n").string();
    const Script script = load_script(path);
    EXPECT_EQ(script.file_name, path);
    ASSERT_EQ(script.lines.size(), 3u);
    EXPECT_EQ(std::get<ScriptWait>(script.lines[2].step).duration, nanoseconds(2'500'000'000));
}

TEST_F(ScriptFile, ABadLineNamesThePathGiven) {
    const std::string path = dir_.write("bad.script", "type Fe\nwiat 1\n").string();
    try {
        load_script(path);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ":2: unknown command \"wiat\" (type, key, wait or snapshot)");
    }
}

// Every kind of path a script could be given: only a regular file (or standard input's pipe)
// is read, a FIFO without a writer and a device are refused at once instead of hanging or
// reading forever, and a file beyond the limit is refused without being held.
TEST_F(ScriptFile, OnlyARegularFileOfAtMostTheLimitIsRead) {
    // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would wait here
    // and hang the test.
    const std::string fifo = (dir_.path() / "fifo.script").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path loop = dir_.path() / "loop.script";
    // The link points at itself, so following it never reaches a file and the system reports too
    // many levels.
    std::filesystem::create_symlink(loop, loop);
    // One byte over the limit. The content is all "#", which would be a harmless comment, so only
    // the size can cause the refusal.
    const std::string big =
        dir_.write("big.script", std::string(SCRIPT_SIZE_LIMIT + 1, '#')).string();
    const std::string folder = dir_.path().string();
    const std::string missing = (dir_.path() / "missing.script").string();
    // The kind only labels a failure; the cause is the part of the message after the path.
    struct Case {
        const char* kind;
        std::string path;
        std::string cause;
    };
    // The causes for the missing file and the loop are the system's own error texts, while the
    // others are worded by the program. /dev/zero never reaches an end, so reading it to the end
    // would not finish.
    const std::vector<Case> cases = {
        {"missing", missing, "No such file or directory"},
        {"folder", folder, "it is a folder, not a file"},
        {"FIFO", fifo, "it is a FIFO (a named pipe), not a regular file"},
        {"device", "/dev/zero", "it is a device, not a regular file"},
        {"loop of links", loop.string(), "Too many levels of symbolic links"},
        {"too large", big, "it is larger than 4 MiB, more than such a file can hold"},
    };
    for (const Case& c : cases) {
        // Adds the kind of path to every failure in this round of the loop, since the checks below
        // are the same for all cases.
        SCOPED_TRACE(c.kind);
        try {
            load_script(c.path);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& error) {
            // No line number appears here, unlike in the parser's errors, because the file is
            // refused before any line is parsed.
            EXPECT_EQ(std::string(error.what()),
                      "cannot read the script " + c.path + ": " + c.cause);
        }
    }
    // Exactly the limit is still a script; a link to a regular file is followed.
    const std::filesystem::path full =
        dir_.write("full.script", std::string(SCRIPT_SIZE_LIMIT - 1, '#') + "\n");
    std::filesystem::create_symlink(full, dir_.path() / "link.script");
    // The file is one long comment of exactly the limit, newline included. An empty list therefore
    // means it was read and parsed, as a refusal would have thrown.
    EXPECT_TRUE(load_script(full.string()).lines.empty());
    EXPECT_TRUE(load_script((dir_.path() / "link.script").string()).lines.empty());
}

}  // namespace
}  // namespace zumplek
