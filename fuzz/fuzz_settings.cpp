// The settings parser on any file. Promises checked:
//  - nothing crashes; a file is either accepted or refused with a SettingsError;
//  - an accepted file's words are two different words that line input delivers exactly as
//    they stand: each of its characters is entered by a key, and the conversion of the word
//    typed as a line is the word itself;
//  - the outcome, message and all, does not depend on the letters and digits of the words:
//    the same file with them replaced one for one (a..z rotated by 13, 0..9 by 5) is accepted
//    or refused the same way, so no message carries anything of a word;
//  - the file read from disk through its reader gives the same outcome as its content parsed,
//    up to the size limit; a file past the limit (the input repeated beyond 1 MiB, for an
//    input that begins with 0xFF) is refused for its size, and so is any input read with a
//    limit below its size (the limit taken from its first byte).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "console/line_conversion.hpp"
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

// The content as a file of its own (in memory), named by its path under /proc.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view content) : fd_(memfd_create("zumplek.conf", 0)) {
        check(fd_ >= 0, "a file in memory can be made");
        std::size_t at = 0;
        while (at < content.size()) {
            const ssize_t written = ::write(fd_, content.data() + at, content.size() - at);
            check(written > 0, "the file in memory can be written");
            at += static_cast<std::size_t>(written);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

Outcome load(const std::string& path) {
    try {
        return {load_settings_file(path).words, {}};
    } catch (const SettingsError& error) {
        return {std::nullopt, error.what()};
    }
}

void check_reader(std::string_view content, const Outcome& parsed) {
    const MemoryFile file(content);
    const Outcome loaded = load(file.path());
    check(loaded.words.has_value() == parsed.words.has_value() &&
              (!loaded.words || (loaded.words->restart == parsed.words->restart &&
                                 loaded.words->quit == parsed.words->quit)),
          "the file read gives the words its content gives");
    const std::string_view name = "zumplek.conf";
    const std::string_view parsed_message =
        parsed.message.starts_with(name) ? std::string_view(parsed.message).substr(name.size())
                                         : std::string_view(parsed.message);
    check(loaded.message.ends_with(parsed_message), "the file read is refused as its content is");

    const std::size_t limit = content.empty() ? 0 : static_cast<std::uint8_t>(content[0]);
    try {
        const std::string read = InputFile(file.path()).read_all(limit);
        check(content.size() <= limit && read == content, "a read within its limit is whole");
    } catch (const InputFileError& error) {
        check(content.size() > limit && error.kind() == InputFileError::Kind::too_large,
              "only a file past its limit is refused for its size");
    }
}

void check_too_large(std::string_view content) {
    std::string large;
    while (large.size() <= SETTINGS_SIZE_LIMIT) large += content;
    const MemoryFile file(large);
    const Outcome loaded = load(file.path());
    check(!loaded.words && loaded.message.find("larger than 1 MiB") != std::string::npos,
          "a settings file past 1 MiB is refused for its size");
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
    check_reader(content, outcome);
    if (!content.empty() && static_cast<std::uint8_t>(content[0]) == 0xFF) check_too_large(content);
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
