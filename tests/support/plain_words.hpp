// The operator words in the clear, for tests below the settings: the quiz takes any
// OperatorWords, and how the settings keep theirs (plain or hashed) is not its business.
#pragma once

#include <utility>

#include "quiz/operator_words.hpp"
#include "text/text.hpp"

namespace zumplek::testing {

class PlainWords final : public OperatorWords {
public:
    PlainWords(Text restart, Text quit, bool locked = false)
        : restart_(std::move(restart)), quit_(std::move(quit)), locked_(locked) {}
    bool is_restart_word(const Text& line) const override { return line == restart_; }
    bool is_quit_word(const Text& line) const override { return line == quit_; }
    bool quits_at_title_screen() const override { return locked_; }

private:
    Text restart_;
    Text quit_;
    bool locked_;
};

}  // namespace zumplek::testing
