// The settings parser on any file. Promises checked:
//  - nothing crashes; a file is either accepted or refused with a SettingsError;
//  - an accepted file's words are two different words that line input delivers exactly as
//    they stand: each of its characters is entered by a key, and the conversion of the word
//    typed as a line is the word itself;
//  - the outcome, message and all, does not depend on the letters and digits of the words:
//    the same file with them replaced one for one (a..z rotated by 13, 0..9 by 5) is accepted
//    or refused the same way, so no message carries anything of a word.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "console/line_input.hpp"
#include "console/line_keys.hpp"
#include "fuzz_check.hpp"

namespace zumplek {
namespace {

using fuzz::check;

char rotated(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>('a' + (c - 'a' + 13) % 26);
    if (c >= 'A' && c <= 'Z') return static_cast<char>('A' + (c - 'A' + 13) % 26);
    if (c >= '0' && c <= '9') return static_cast<char>('0' + (c - '0' + 5) % 10);
    return c;
}

// Whether the line starting at `at` sets a true/false flag, whose value is no word.
bool sets_a_flag(std::string_view content, std::size_t at) {
    const std::string_view line = content.substr(at, content.find('\n', at) - at);
    const std::size_t equals = line.find('=');
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    return equals != std::string_view::npos && (key == "FULLSCREEN" || key == "LOCK");
}

// The file with the letters and digits after the first '=' of every line replaced, except on
// the lines of the true/false flags.
std::string with_words_rotated(std::string_view content) {
    std::string out;
    bool in_word = false;
    bool flag_line = sets_a_flag(content, 0);
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\n') in_word = false;
        out += in_word && !flag_line ? rotated(c) : c;
        if (c == '=') in_word = true;
        if (c == '\n') flag_line = sets_a_flag(content, i + 1);
    }
    return out;
}

// Whether `other`, read from the rotated file, is `word` with its letters rotated. A letter
// typed as its base letter (ǩ as k) is no ASCII letter in the file, so it stays as it was.
bool taken_as_written(const Text& word, const Text& other) {
    if (word.size() != other.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = static_cast<char>(word[i]);
        if (other[i] != static_cast<std::uint8_t>(rotated(c)) && other[i] != word[i]) return false;
    }
    return true;
}

struct Outcome {
    std::optional<SettingsWords> words;
    std::string message;
};

Outcome parse(std::string_view content) {
    try {
        return {parse_settings(content, "zumplek.conf").words, {}};
    } catch (const SettingsError& error) {
        return {std::nullopt, error.what()};
    }
}

void check_deliverable(const Text& word) {
    std::string line;
    for (std::size_t i = 0; i < word.size(); ++i) {
        check(line_key(KeyPress::typed(word[i])).action == LineAction::enter_character,
              "a key enters every character of a word");
        line += static_cast<char>(word[i]);
    }
    check(word.size() <= 255, "a word fits in a line");
    check(convert_line(line) == word, "line input delivers the word as it stands");
}

}  // namespace
}  // namespace zumplek

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumplek;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    // A hash is no word: its letters decide whether it is one. A file that names a hash is
    // checked for its outcome alone.
    if (content.find("_HASH") != std::string_view::npos) {
        const Outcome hashed = parse(content);
        check(hashed.words.has_value() || !hashed.message.empty(), "a refusal says what is wrong");
        return 0;
    }
    const Outcome outcome = parse(content);
    const Outcome other = parse(with_words_rotated(content));
    check(outcome.message == other.message, "no message depends on a word");
    check(outcome.words.has_value() == other.words.has_value(),
          "the letters of a word do not decide whether it is accepted");
    if (!outcome.words) {
        check(!outcome.message.empty(), "a refusal says what is wrong");
        return 0;
    }
    const SettingsWords& words = *outcome.words;
    check(!(words.restart.word == words.quit.word), "the two words differ");
    check_deliverable(words.restart.word);
    check_deliverable(words.quit.word);
    check(taken_as_written(words.restart.word, other.words->restart.word) &&
              taken_as_written(words.quit.word, other.words->quit.word),
          "the words are taken as written");
    return 0;
}
