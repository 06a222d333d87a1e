/*
 * Checks the conversion between UTF-8 and the one-byte codes of code page 437 that a Text holds.
 * Literals are converted while compiling, strings at run time with a result that tells whether
 * every character had a form, and single typed characters to an optional code. The last test goes
 * from code to UTF-8 and back, which ties the two directions together.
 */
#include <gtest/gtest.h>

#include "text/text.hpp"
#include "text/typed_character.hpp"

namespace zumplek {
namespace {

TEST(TextLiteral, ConvertsUtf8ToCodePage437WhileCompiling) {
    const Text t = "Üdvözöllek, KÉMIA ║═╔ Å"_t;
    const std::string expected =
        "\x9A"
        "dv\x94z\x94llek, K\x90MIA \xBA\xCD\xC9 \x8F";
    EXPECT_EQ(t.bytes(), expected);
    // é is two bytes in UTF-8 and one here, so the array has the converted length.
    static_assert(sizeof("é"_t.bytes) == 1);
}

TEST(TextFromUtf8, MapsTypedTextAndRefusesWhatHasNoForm) {
    struct Case {
        std::string utf8;
        bool ok;
        std::string cp437;
    };
    // The Hungarian long letters take their nearest form: ő becomes ö (0x94), ű becomes ü (0x81).
    const Case cases[] = {
        {"Kovács Ödön", true,
         "Kov\xA0"
         "cs \x99"
         "d\x94n"},
        {"Győző Űrhajó", true, "Gy\x94z\x94 \x9Arhaj\xA2"},
        {"ű ő", true, "\x81 \x94"},
        {"日本", false, ""},
        {"a\xFF"
         "b",
         true,
         "a\xFF"
         "b"},  // a byte that is not UTF-8 stands for itself
        {"", true, ""},
    };
    for (const Case& c : cases) {
        Text out;
        EXPECT_EQ(text_from_utf8(c.utf8, out), c.ok) << c.utf8;
        // After a refusal the content of `out` is not checked.
        if (c.ok) {
            EXPECT_EQ(out.bytes(), c.cp437) << c.utf8;
        }
    }
}

TEST(TypedCharacter, EntersItsCodeUnlessItsOnlyFormIsAControlCodesSymbol) {
    struct Case {
        char32_t typed;
        std::optional<std::uint8_t> code;
    };
    const Case cases[] = {
        {U'a', 'a'},       {U' ', ' '},       {U'\u0151', 0x94},  // ő as ö
        {U'\u00E9', 0x82}, {U'\u03B1', 0xE0}, {U'\u00A0', 0xFF},  // é, α, no-break space
        {U'\u00A7', {}},   {U'\u266A', {}},   {U'\u263A', {}},    // §, ♪, ☺: codes 21, 13, 1
        {U'\u20AC', {}},   {U'\n', {}},       {U'\x7F', {}},      // €, and control characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed_character_code(c.typed), c.code) << static_cast<unsigned>(c.typed);
    }
}

TEST(TextToUtf8, RoundTripsEveryPrintableCode) {
    // An int counter, since an 8-bit one would wrap to 0 and never reach 256.
    for (int code = 32; code < 256; ++code) {
        Text one;
        one.push_back(static_cast<std::uint8_t>(code));
        Text back;
        ASSERT_TRUE(text_from_utf8(one.to_utf8(), back)) << code;
        EXPECT_EQ(back, one) << code;
    }
}

}  // namespace
}  // namespace zumplek
