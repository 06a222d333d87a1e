// line_refusal agrees with line input itself: a text is refused exactly when typing it and
// Enter at a real console does not deliver it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "console/line_delivery.hpp"
#include "support/fake_platform.hpp"
#include "text/cp437.hpp"

namespace zumplek {
namespace {

// What input_line delivers when `text` is typed, character by character as the desktop's text
// input gives them, then Enter; nothing when it asks again ("Redo from start").
std::optional<Text> typed_and_delivered(const Text& text) {
    testing::FakePlatform platform;
    for (std::size_t i = 0; i < text.size(); ++i) {
        platform.key_at(Nanos(0), KeyPress::of_character(CP437_TO_UNICODE[text[i]]));
    }
    platform.key_at(Nanos(0), KeyPress::pressed(Key::enter));
    Console console(platform, ConsoleStreams{});
    try {
        return console.input_line(Text{});
    } catch (const QuitRequested&) {
        return std::nullopt;  // it wanted another line: no more keys came
    }
}

TEST(LineRefusal, IsGivenExactlyForTheTextsLineInputDoesNotDeliverAsTyped) {
    std::vector<Text> texts;
    for (int code = 1; code < 256; ++code) {
        texts.push_back(Text::from_bytes(std::string(1, static_cast<char>(code))));
        // Built whole: GCC 12 reports a false -Wrestrict in `"a" + std::string(...)` (bug 105651).
        texts.push_back(Text::from_bytes(std::string{'a', static_cast<char>(code), 'b'}));
    }
    for (const char* bytes :
         {"pim", " pim", "pim ", "\"pim", "\"pim\"", "a\"b", "p,m", "\"p,m\""}) {
        texts.push_back(Text::from_bytes(bytes));
    }
    texts.push_back(Text::from_bytes(std::string(255, 'a')));
    texts.push_back(Text::from_bytes(std::string(256, 'a')));
    int refused = 0;
    for (const Text& text : texts) {
        const bool delivered = typed_and_delivered(text) == text;
        EXPECT_EQ(line_refusal(text).has_value(), !delivered) << text.to_utf8();
        refused += delivered ? 0 : 1;
    }
    // Control codes' symbols, the grey-key codes, the blank at an end, quotes and commas.
    EXPECT_GT(refused, 2 * 31);
}

TEST(LineRefusal, NamesTheRuleThatStandsInTheWay) {
    struct Case {
        const char* bytes;
        LineRefusal refusal;
    };
    const Case cases[] = {
        {" pim", LineRefusal::blanks_removed},    {"pim ", LineRefusal::blanks_removed},
        {"\"pim", LineRefusal::taken_as_quoted},  {"\"p,m", LineRefusal::taken_as_quoted},
        {"p,m", LineRefusal::more_than_one_item}, {"p\xE0m", LineRefusal::not_typed},  // α
        {"p\x14m", LineRefusal::not_typed},  // ¶, only the symbol of code 20
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_refusal(Text::from_bytes(c.bytes)), c.refusal) << c.bytes;
    }
    EXPECT_EQ(line_refusal(Text::from_bytes(std::string(256, 'a'))), LineRefusal::too_long);
}

}  // namespace
}  // namespace zumplek
