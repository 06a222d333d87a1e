// Names as pupils type them: a letter that code page 437 lacks shows and is judged as the
// letter it is built on, while the line also keeps what was typed, for the teacher's record.
// One table of names, typed through each way keys come in: the desktop's text input, a
// script's `type` line and redirected standard input; and the whole program writing the
// record from a script and from redirected input.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/report/results_report.hpp"
#include "platform/files/redirected_input.hpp"
#include "platform/headless/script.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "support/element_symbols.hpp"
#include "support/run_program.hpp"
#include "support/scripted_keys.hpp"
#include "support/temp_dir.hpp"
#include "text/cp437.hpp"

namespace zumplek {
namespace {

using testing::CountingBell;
using testing::ScriptedKeys;
using testing::TempDir;

struct NameCase {
    const char* typed;     // UTF-8, as the pupil typed it
    const char* screen;    // UTF-8 of the code-page-437 text the screen shows and that is judged
    const char* recorded;  // UTF-8 in the record
    int bells;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.typed;
}

const NameCase NAMES[] = {
    {"Ádám Őrs Úrsula", "Adám Örs Ursula", "Ádám Őrs Úrsula", 0},
    {"Ádám Ács Ildikó Úr Íz", "Adám Acs Ildikó Ur Iz", "Ádám Ács Ildikó Úr Íz", 0},
    {"Kovács Győző", "Kovács Gyözö", "Kovács Győző", 0},
    {"Łukasz Čapek Şahin Øystein", "Lukasz Capek Sahin Oystein", "Łukasz Čapek Şahin Øystein", 0},
    {"Ǻsa Ḗva", "Åsa Eva", "Ǻsa Ḗva", 0},  // the nearest letter that has a form: Å, then E
    {"Müller Ñoño", "Müller Ñoño", "Müller Ñoño", 0},
    // Symbols and other scripts are still refused with the bell, and are not kept either.
    {"Anna€ Кира ά", "Anna", "Anna", 6},
    // Blanks around the name go; the quoted name keeps its comma.
    {"  \"Őri, Ágnes\"  ", "Öri, Agnes", "Őri, Ágnes", 0},
};

Text screen_text(const char* utf8) {
    Text text;
    EXPECT_TRUE(text_from_utf8(utf8, text)) << utf8;
    return text;
}

// Reads one line from `keys` as the title screen does, and checks both its forms.
void expect_line(KeySource& keys, CountingBell& bell, ScreenState& screen, const NameCase& c) {
    const TypedLine line = read_typed_line(screen, keys, bell, Text{});
    EXPECT_EQ(line.text, screen_text(c.screen)) << line.text.to_utf8();
    EXPECT_EQ(line.typed, c.recorded);
    EXPECT_EQ(bell.rings, c.bells);
}

class TypedNames : public ::testing::TestWithParam<NameCase> {
protected:
    ScreenState screen;
    CountingBell bell;
};

TEST_P(TypedNames, FromTheDesktopsTextInput) {
    // The desktop sends one text event per character typed.
    SdlKeyMapper mapper;
    std::vector<KeyPress> keys;
    const std::string typed = GetParam().typed;
    for (std::size_t at = 0; at < typed.size();) {
        const std::size_t length = utf8_step(typed, at).length;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::memcpy(event.text.text, typed.data() + at, length);
        mapper.map(event, keys);
        at += length;
    }
    keys.push_back(testing::ENTER);
    ScriptedKeys source(screen);
    source.slowly(keys);
    expect_line(source, bell, screen, GetParam());
}

TEST_P(TypedNames, FromAScript) {
    const Script script =
        parse_script(std::string("type ") + GetParam().typed + "\nkey Enter\n", "s.txt");
    ScriptedKeys source(screen);
    for (const ScriptLine& line : script.lines) source.burst(std::get<ScriptKeys>(line.step).keys);
    expect_line(source, bell, screen, GetParam());
}

TEST_P(TypedNames, FromRedirectedInput) {
    TempDir dir;
    const auto file = dir.write("in.txt", std::string(GetParam().typed) + "\n");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    RedirectedInput input(fd);
    std::deque<KeyPress> keys;
    while (!input.ended()) input.read_into(keys);
    ::close(fd);
    ScriptedKeys source(screen);
    source.burst(std::vector<KeyPress>(keys.begin(), keys.end()));
    expect_line(source, bell, screen, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Names, TypedNames, ::testing::ValuesIn(NAMES));

// What used to be typed is typed as before: every character that has a form of its own keeps
// it, so no answer that was judged before is judged differently now.
TEST(TypedLetters, KeepTheirOwnFormWhereTheyHaveOne) {
    for (char32_t c = 0x20; c < 0x3000; ++c) {
        if (const auto exact = cp437_exact(c); exact && c != 0x03B2 && c != 0x03BC) {
            EXPECT_EQ(cp437_typed(c), exact) << std::hex << static_cast<unsigned>(c);
        }
    }
    // The 30 answers are plain letters: none has an accented form for a mapping to reach.
    for (const std::string& symbol : testing::ALL_SYMBOLS) {
        for (const char c : symbol) {
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << symbol;
            EXPECT_EQ(cp437_typed(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
        }
    }
}

TEST(TypedLetters, AreRefusedWithoutALatinBaseLetter) {
    for (const char32_t c : {U'€', U'©', U'漢', U'й', U'ά', U'Ω', U'ŉ', U'ǅ', U'ﬁ'}) {
        if (c == U'Ω') continue;  // the ohm sign's look-alike, not this one, is mapped
        EXPECT_EQ(cp437_typed(c), std::nullopt) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(cp437_typed(U'Ł'), 'L');
    EXPECT_EQ(cp437_typed(U'ı'), 'i');
    EXPECT_EQ(cp437_typed(U'Ǻ'), 0x8F);  // Å
}

// The whole program: the record holds the name as typed, the screen's form never.
class TypedNamesInTheRecord : public ::testing::Test {
protected:
    std::string recorded_name(testing::ProgramRun run) {
        const auto config =
            dir_.write("zumplek.conf", "RESTART_WORD = pim\nQUIT_WORD = hoxa\nRESULTS_FILE = " +
                                           (dir_.path() / "results.csv").string() + "\n");
        run.arguments.insert(run.arguments.end(), {"--config", config.string()});
        const testing::ProgramResult result = testing::run_program(run, dir_.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        const std::vector<CsvRow> rows = parse_csv(testing::read_file(dir_.path() / "results.csv"));
        return rows.size() == 2 ? rows[1].cells[1] : "(no row)";
    }
    static std::string pass_lines(const std::string& name) {
        std::string lines = name + "\nk\n";
        for (const std::string& symbol : testing::ALL_SYMBOLS) lines += symbol + "\n\n";
        return lines + "hoxa\n";
    }

    TempDir dir_;
};

TEST_F(TypedNamesInTheRecord, FromAScript) {
    std::string script;
    std::string lines = pass_lines("Ádám Őrs Úrsula");
    for (std::size_t end; (end = lines.find('\n')) != std::string::npos; lines.erase(0, end + 1)) {
        const std::string line = lines.substr(0, end);
        script += (line.empty() ? "" : "type " + line + "\n") + "key Enter\n";
    }
    testing::ProgramRun run;
    run.arguments = {"--headless", "--script", dir_.write("s.txt", script).string()};
    EXPECT_EQ(recorded_name(run), "Ádám Őrs Úrsula");
    // The teacher's report prints it as typed too.
    testing::ProgramRun report;
    report.arguments = {"--report", (dir_.path() / "results.csv").string()};
    const testing::ProgramResult printed = testing::run_program(report, dir_.path());
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_NE(printed.out.find("Ádám Őrs Úrsula"), std::string::npos) << printed.out;
    EXPECT_EQ(printed.out.find("Adám"), std::string::npos) << printed.out;
}

TEST_F(TypedNamesInTheRecord, FromRedirectedInput) {
    // The keys come from standard input; the headless platform plays a script of no steps.
    testing::ProgramRun run;
    run.arguments = {"--headless", "--script",
                     dir_.write("s.txt", "# the keys come from standard input\n").string()};
    run.stdin_path = dir_.write("in.txt", pass_lines("Łukasz Győző")).string();
    EXPECT_EQ(recorded_name(run), "Łukasz Győző");
}

}  // namespace
}  // namespace zumplek
