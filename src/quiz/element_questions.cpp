/*
 * Holds the question table and the lookup that reads it by a number counted from 1. A turn prints
 * the row's label and spaced name, compares the typed answer with the symbol, and on a wrong
 * answer puts the pupil's name between prefix and correction. The correction spells the symbol out
 * again, so changing a symbol means changing both. Rows and QUESTION_COUNT must agree: missing
 * rows would be filled with default entries without a compile error. The instruction screen writes
 * the number 30 in its own text, apart from this count.
 */
#include "quiz/element_questions.hpp"

#include <cassert>
#include <cstddef>

namespace zumplek {

namespace {

// The words before the question number: with the closing blank, and without it (rows 4, 6).
constexpr auto LABEL = "A kérdés száma: "_t;
// The number is printed by the next call after the label, so with this one its output starts one
// column further left.
constexpr auto LABEL_NO_BLANK = "A kérdés száma:"_t;
// The first word of the wrong-answer line: with the closing blank, and without it (row 2).
constexpr auto PREFIX = "Tévedtél, "_t;
// The name follows at once: for a pupil who typed X, helium's line reads "Tévedtél,X, a helyes
// zumplek: He."
constexpr auto PREFIX_NO_BLANK = "Tévedtél,"_t;

}  // namespace

// clang-format off
const std::array<ElementQuestion, QUESTION_COUNT> ELEMENT_QUESTIONS = {{
    {"H i d r o g é n"_t,   "H"_t,  LABEL,          PREFIX,          ", a helyes zumplek: H."_t},
    {"H é l i u m"_t,       "He"_t, LABEL,          PREFIX_NO_BLANK, ", a helyes zumplek: He."_t},
    {"L í t i u m"_t,       "Li"_t, LABEL,          PREFIX,          ", a helyes zumplek: Li."_t},
    {"B e r i l l i u m"_t, "Be"_t, LABEL_NO_BLANK, PREFIX,          ", a helyes zumplek: Be."_t},
    {"B ó r"_t,             "B"_t,  LABEL,          PREFIX,          ", a helyes zumplek: B."_t},
    {"S z é n"_t,           "C"_t,  LABEL_NO_BLANK, PREFIX,          ", a helyes zumplek: C."_t},
    {"N i t r o g é n"_t,   "N"_t,  LABEL,          PREFIX,          ", a helyes zumplek: N'"_t},
    {"O x i g é n"_t,       "O"_t,  LABEL,          PREFIX,          ", a helyes zumplek: O."_t},
    {"F l u o r"_t,         "F"_t,  LABEL,          PREFIX,          ", a helyes zumplek: F."_t},
    {"N e o n"_t,           "Ne"_t, LABEL,          PREFIX,          ", a helyes zumplek: Ne."_t},
    {"N á t r i u m"_t,     "Na"_t, LABEL,          PREFIX,          ", a helyes zumplek: Na."_t},
    {"M a g n é z i u m"_t, "Mg"_t, LABEL,          PREFIX,          ", a helyes zumplek: Mg."_t},
    {"A l u m i n i u m"_t, "Al"_t, LABEL,          PREFIX,          ", a helyes zumplek: Al."_t},
    {"S z i l i c i u m"_t, "Si"_t, LABEL,          PREFIX,          ", a helyes zumplek: Si."_t},
    {"F o s z f o r"_t,     "P"_t,  LABEL,          PREFIX,          ", a helyes zumplek: P."_t},
    {"K é n"_t,             "S"_t,  LABEL,          PREFIX,          ", a helyes zumplek: S."_t},
    {"K l ó r"_t,           "Cl"_t, LABEL,          PREFIX,          ", a helyes zumplek: Cl."_t},
    {"A r g o n"_t,         "Ar"_t, LABEL,          PREFIX,          ", a helyes zumplek: Ar."_t},
    {"K á l i u m"_t,       "K"_t,  LABEL,          PREFIX,          ", a helyes zumplek: K."_t},
    {"K a l c i u m"_t,     "Ca"_t, LABEL,          PREFIX,          ", a helyes zumplek: Ca."_t},
    {"V a s"_t,             "Fe"_t, LABEL,          PREFIX,          ", a helyes zumplek: Fe."_t},
    {"R é z"_t,             "Cu"_t, LABEL,          PREFIX,          ", a helyes zumplek: Cu."_t},
    {"C i n k"_t,           "Zn"_t, LABEL,          PREFIX,          ", a helyes zumplek: Zn."_t},
    {"B r ó m"_t,           "Br"_t, LABEL,          PREFIX,          ", a helyes zumplek: Br."_t},
    {"E z ü s t"_t,         "Ag"_t, LABEL,          PREFIX,          ", a helyes zumplek: Ag."_t},
    {"O n"_t,               "Sn"_t, LABEL,          PREFIX,          ", a helyes zumplek: Sn"_t},
    {"J ó d"_t,             "I"_t,  LABEL,          PREFIX,          ", a helyes zumplek: I."_t},
    {"A r a n y"_t,         "Au"_t, LABEL,          PREFIX,          ", a helyes zumplek: Au."_t},
    {"H i g a n y"_t,       "Hg"_t, LABEL,          PREFIX,          ", a helyes zumplek: Hg."_t},
    {"O l o m"_t,           "Pb"_t, LABEL,          PREFIX,          ", a helyes zumplek: Pb."_t},
}};
// clang-format on

const ElementQuestion& element_question(int question_index) {
    // The check vanishes when NDEBUG is defined, so callers must keep the range. A pass does: the
    // index starts at 0 and is raised before each lookup, and the turns stop once question_number
    // reaches 31, so the last lookup is 30.
    assert(question_index >= 1 && question_index <= QUESTION_COUNT);
    // 1 gives the first entry, hydrogen, and 30 the last, lead. The reference points into the
    // table itself, so it stays valid after the call.
    return ELEMENT_QUESTIONS[static_cast<std::size_t>(question_index - 1)];
}

}  // namespace zumplek
