/*
 * Checks that wrap_text breaks text into lines of at most the given number of characters, keeps
 * the line ends already there, and leaves the text alone when the width is 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/wrapped_text.hpp"

namespace zumplek {
namespace {

TEST(WrapText, BreaksAtTheLastBlankThatFitsAndInsideAWordTooLongForALine) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t columns;
        std::string wrapped;
    };
    // The blank at a break gives way to the line end. At 9 columns "three four" needs 10, so
    // "four" moves down. A word longer than a line starts on a new one and is cut every 6
    // characters in the path case.
    const Case cases[] = {
        {"fits", "a short line", 12, "a short line"},
        {"at_a_blank", "one two three four", 9, "one two\nthree\nfour"},
        {"exactly_full", "abc def", 7, "abc def"},
        {"characters_not_bytes", "ő é á ű", 7, "ő é á ű"},
        {"long_word", "see /a/very/long/path here", 6, "see\n/a/ver\ny/long\n/path\nhere"},
        {"long_word_of_letters", "ááááááá", 3, "ááá\nááá\ná"},
        {"line_ends_kept", "one two\nthree four", 9, "one two\nthree\nfour"},
        {"empty_lines_kept", "a\n\nb\n", 5, "a\n\nb\n"},
        {"no_columns", "unchanged text", 0, "unchanged text"},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, c.columns), c.wrapped) << c.name;
}

}  // namespace
}  // namespace zumplek
