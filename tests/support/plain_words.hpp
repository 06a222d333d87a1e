// The operator words in the clear, for tests below the settings: the quiz takes any
// OperatorWords, and how the settings keep theirs (plain or hashed) is not its business.
#pragma once

#include <utility>

#include "quiz/operator_words.hpp"
#include "text/text.hpp"

namespace zumplek::testing {

class PlainWords final : public OperatorWords {
public:
    PlainWords(Text restart, Text quit, bool locked = false, Text void_word = {})
        : restart_(std::move(restart)),
          quit_(std::move(quit)),
          locked_(locked),
          void_(std::move(void_word)) {}
    bool is_restart_word(const Text& line) const override { return line == restart_; }
    bool is_quit_word(const Text& line) const override { return line == quit_; }
    bool quits_at_title_screen() const override { return locked_; }
    bool is_void_word(const Text& line) const override { return !void_.empty() && line == void_; }

private:
    Text restart_;
    Text quit_;
    bool locked_;
    Text void_;
};

}  // namespace zumplek::testing
