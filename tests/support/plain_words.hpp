// The operator words in the clear, for tests below the settings: the quiz takes any
// OperatorWords, and how the settings keep theirs (plain or hashed) is not its business.
#pragma once

#include <utility>

#include "quiz/operator_words.hpp"
#include "text/text.hpp"

namespace zumplek::testing {

class PlainWords final : public OperatorWords {
public:
    PlainWords(Text restart, Text quit) : restart_(std::move(restart)), quit_(std::move(quit)) {}
    bool is_restart_word(const Text& line) const override { return line == restart_; }
    bool is_quit_word(const Text& line) const override { return line == quit_; }

private:
    Text restart_;
    Text quit_;
};

}  // namespace zumplek::testing
