// Text from a file on the teacher's terminal: nothing a terminal acts on gets through, the
// rest stays as it was, and long texts are cut with an ellipsis at a character's boundary.
#include <gtest/gtest.h>

#include <string>

#include "text/terminal_text.hpp"

namespace zumplek {
namespace {

// A well-formed control character gives one mark however many bytes it has, so C2 9B becomes a
// single "?". Bytes that are not valid UTF-8 give one mark each: the overlong pair and the three
// surrogate bytes make five.
TEST(TerminalSafe, ShowsEveryControlAndInvalidByteAsAQuestionMark) {
    struct Case {
        const char* name;
        // A std::string, because one case holds a zero byte; its length of 10 is given there, or
        // the text would end at the zero.
        std::string bytes;
        std::string shown;
    };
    // Some literals are split so that a hex escape ends where it should: the A of "Anna" would
    // otherwise be read as a digit of \x07.
    const Case cases[] = {
        {"plain_and_hungarian", "Kovács Győző Ádám", "Kovács Győző Ádám"},
        {"escape_sequence",
         "\x1b]0;x\x07"
         "Anna",
         "?]0;x?Anna"},
        {"c0_and_del", std::string("a\0b\tc\rd\ne\x7f", 10), "a?b?c?d?e?"},
        {"c1_as_a_byte",
         "a\x9b"
         "31m",
         "a?31m"},
        {"c1_as_a_code_point",
         "a\xc2\x9b"
         "31m\xc2\x85",
         "a?31m?"},
        {"bidi_override",
         "\xe2\x80\xae"
         "anna",
         "?anna"},
        {"every_bidi_control",
         "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"
         "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         std::string(11, '?')},
        {"line_separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a?b?"},
        {"invalid_utf8", "a\xff\xc3-\xe2\x82",
         "a?"
         "?-?"
         "?"},
        {"overlong_and_surrogate", "\xc0\xaf\xed\xa0\x80", std::string(5, '?')},
        {"no_break_space_and_euro_stay", "\xc2\xa0\xe2\x82\xac", "\xc2\xa0\xe2\x82\xac"},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal_safe(c.bytes), c.shown) << c.name;
}

// Width counts characters, not bytes, and the ellipsis takes one of them: six Ő in 3 columns leave
// two and the ellipsis. At width 0 there is no room even for that.
TEST(CutToWidth, CutsAtACharacterAndEndsWithAnEllipsis) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string cut;
    };
    const Case cases[] = {
        {"Anna", 4, "Anna"},
        {"Annabella", 4, "Ann…"},
        {"Ádám Őrs", 5, "Ádám…"},
        {"ŐŐŐŐŐŐ", 3, "ŐŐ…"},
        {"", 3, ""},
        {"ab", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut_to_width(c.text, c.width), c.cut) << c.text;
        EXPECT_LE(shown_width(cut_to_width(c.text, c.width)), c.width) << c.text;
        // `fitted` must also fill out a short text: the empty one at width 3 comes back 3 wide.
        EXPECT_EQ(shown_width(fitted(c.text, c.width)), c.width) << c.text;
    }
}

}  // namespace
}  // namespace zumplek
