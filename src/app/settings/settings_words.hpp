// The operator words as the settings give them: each in the clear (RESTART_WORD, QUIT_WORD)
// or as an Argon2id hash (RESTART_WORD_HASH, QUIT_WORD_HASH), checked against the line the
// teacher typed at the final prompt.
#pragma once

#include <optional>
#include <string>

#include "quiz/operator_words.hpp"
#include "text/text.hpp"

namespace zumplek {

// One word: the plain word, or the hash of it (word_hash.hpp).
struct WordCheck {
    Text word;         // the plain word; empty when `hash` is set
    std::string hash;  // the Argon2id string, or empty for a plain word

    static WordCheck plain(Text word) { return {std::move(word), {}}; }
    static WordCheck hashed(std::string hash) { return {{}, std::move(hash)}; }
    bool is_hashed() const { return !hash.empty(); }
    // Whether `line` is this word: byte for byte for a plain word, by the hash otherwise.
    bool matches(const Text& line) const;
    friend bool operator==(const WordCheck&, const WordCheck&) = default;
};

class SettingsWords final : public OperatorWords {
public:
    SettingsWords() = default;
    SettingsWords(WordCheck restart_word, WordCheck quit_word)
        : restart(std::move(restart_word)), quit(std::move(quit_word)) {}
    bool is_restart_word(const Text& line) const override { return restart.matches(line); }
    bool is_quit_word(const Text& line) const override { return quit.matches(line); }
    bool quits_at_title_screen() const override { return quit_at_title_screen; }
    bool is_void_word(const Text& line) const override {
        return void_word && void_word->matches(line);
    }

    WordCheck restart;
    WordCheck quit;
    std::optional<WordCheck> void_word;  // VOID_WORD, when the settings give one
    bool quit_at_title_screen = false;   // set by the entry under LOCK
};

}  // namespace zumplek
