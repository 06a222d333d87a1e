#include "app/program/hash_word_command.hpp"

#include <cstddef>
#include <optional>
#include <string>

#include "app/program/quiet_terminal.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/word_hash.hpp"
#include "text/text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr char CTRL_C = 3;
constexpr char CTRL_D = 4;

// The length below which --hash-word warns: a shorter word falls to a search of every word of
// its length within minutes, even at the hash's cost (the README says so too).
constexpr std::size_t SHORTEST_SAFE_WORD = 10;

std::optional<std::string> ask(int fd, const char* prompt, std::ostream& errors) {
    std::optional<std::string> line;
    {
        QuietTerminal quiet(fd);  // before the prompt, so no key is ever echoed
        errors << prompt << std::flush;
        line = read_line(fd);
    }
    errors << '\n' << std::flush;
    return line;
}

}  // namespace

int run_hash_word(WordPurpose purpose, int input_fd, std::ostream& out, std::ostream& errors) {
    const char* key = purpose == WordPurpose::restart ? "RESTART_WORD" : "QUIT_WORD";
    std::optional<std::string> word;
    if (is_terminal(input_fd)) {
        word = ask(input_fd,
                   purpose == WordPurpose::restart
                       ? tr("The restart word, RESTART_WORD (it does not show): ")
                       : tr("The quit word, QUIT_WORD (it does not show): "),
                   errors);
        const std::optional<std::string> again =
            word ? ask(input_fd, tr("Once more: "), errors) : std::nullopt;
        if (word && word->find_first_of({CTRL_C, CTRL_D}) != std::string::npos) {
            errors << "zumplek: " << tr("cancelled") << '\n';
            return 1;
        }
        if (word && again != word) {
            errors << "zumplek: " << tr("the two words differ; nothing was hashed") << '\n';
            return 1;
        }
    } else {
        word = read_line(input_fd);
    }
    if (!word) {
        errors << "zumplek: " << tr("no word was given") << '\n';
        return 1;
    }
    Text text;
    if (!text_from_utf8(*word, text)) {
        errors << "zumplek: "
               << tr("the word holds a character that code page 437 has no form for, so it "
                     "cannot be typed at the prompt")
               << '\n';
        return 1;
    }
    if (const auto reason = undeliverable_reason(text)) {
        // TRANSLATORS: a reason of the settings' words follows, as in "the word is empty".
        errors << "zumplek: " << tr("the word") << ' ' << *reason << '\n';
        return 1;
    }
    if (text.size() < SHORTEST_SAFE_WORD) {
        // Hashed all the same: the teacher decides, but knowingly.
        errors << "zumplek: "
               << tr_n_fill(
                      "the word is only {count} character long; a word of fewer than "
                      "{least} characters is guessed from its hash in minutes, so use a "
                      "longer one",
                      "the word is only {count} characters long; a word of fewer than "
                      "{least} characters is guessed from its hash in minutes, so use a "
                      "longer one",
                      text.size(),
                      {{"count", std::to_string(text.size())},
                       {"least", std::to_string(SHORTEST_SAFE_WORD)}})
               << '\n'
               << std::flush;
    }
    try {
        out << key << "_HASH = " << hash_word(text) << '\n' << std::flush;
    } catch (const std::runtime_error& error) {
        errors << "zumplek: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace zumplek
