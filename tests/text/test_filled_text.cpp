// Texts with named places: each {name} replaced by its field's value, in whatever order the
// translation puts them.
#include <gtest/gtest.h>

#include <string>

#include "text/filled_text.hpp"

namespace zumplek {
namespace {

// A pattern and what it must become with the two fields the test gives.
struct FillCase {
    const char* pattern;
    const char* filled;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

// Every pattern gets the same fields, `file` and `cause`, and need not use both.
TEST_P(Fill, ReplacesEachPlaceByItsField) {
    EXPECT_EQ(fill(GetParam().pattern, {{"file", "a.conf"}, {"cause", "Permission denied"}}),
              GetParam().filled);
}

// A name without a field, such as {line}, stays as written, and so does a brace that is never
// closed. Doubled braces give single ones, so {{file}} becomes the text {file} and not the file's
// name.
INSTANTIATE_TEST_SUITE_P(Patterns, Fill,
                         ::testing::Values(FillCase{"{file}: cannot be read: {cause}",
                                                    "a.conf: cannot be read: Permission denied"},
                                           FillCase{"{cause} ({file})",
                                                    "Permission denied (a.conf)"},
                                           FillCase{"{file} {file}", "a.conf a.conf"},
                                           FillCase{"no places", "no places"},
                                           FillCase{"{line} stays: {file}", "{line} stays: a.conf"},
                                           FillCase{"{{file}} is a brace", "{file} is a brace"},
                                           FillCase{"open {file", "open {file"}, FillCase{"", ""}));

TEST(FillValues, AreNeverReadAsPatterns) {
    // The value of `a` looks like a place but goes in as it is, giving "{b}" and then "x". Filling
    // one field after another over the whole text would give "xx".
    EXPECT_EQ(fill("{a}{b}", {{"a", "{b}"}, {"b", "x"}}), "{b}x");
}

}  // namespace
}  // namespace zumplek
