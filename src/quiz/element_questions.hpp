// The fixed content of the drill: 30 elements, hydrogen to lead, asked in this order.
#pragma once

#include <array>

#include "text/text.hpp"

namespace zumplek {

// One question: the name shown, the symbol expected, and the texts that frame the question
// and the wrong-answer line. Every text is kept exactly as the drill shows it, blanks included.
struct ElementQuestion {
    Text element_name;  // the Hungarian name, one blank between letters
    Text symbol;        // the answer, compared byte for byte
    Text number_label;  // before the question number
    Text wrong_prefix;  // before the pupil's name on the wrong-answer line
    Text correction;    // after the pupil's name on the wrong-answer line
};

inline constexpr int QUESTION_COUNT = 30;

extern const std::array<ElementQuestion, QUESTION_COUNT> ELEMENT_QUESTIONS;

// Row `question_index` of the table, counted from 1 (1 <= question_index <= QUESTION_COUNT).
const ElementQuestion& element_question(int question_index);

}  // namespace zumplek
