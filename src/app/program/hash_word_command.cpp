#include "app/program/hash_word_command.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

#include "app/settings/settings.hpp"
#include "app/settings/word_hash.hpp"
#include "text/text.hpp"
#include "text/translation.hpp"
#include "text/utf8.hpp"

namespace zumplek {

namespace {

constexpr char CTRL_C = 3;
constexpr char CTRL_D = 4;

// The length below which --hash-word warns: a shorter word falls to a search of every word of
// its length within minutes, even at the hash's cost (the README says so too).
constexpr std::size_t SHORTEST_SAFE_WORD = 10;

// A line from the descriptor without its line end; nothing at the end of the input at once.
std::optional<std::string> read_line(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The terminal's settings with echo and the signal keys off, given back at the end, so that
// the word never shows and a Ctrl+C cannot leave the terminal without its echo.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ISIG));
        quiet.c_lflag |= ICANON;
        active_ = ::tcsetattr(fd_, TCSANOW, &quiet) == 0;
    }
    ~QuietTerminal() {
        if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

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

// The longest dashboard key taken, in bytes.
constexpr std::size_t MAX_KEY_BYTES = 256;

// Why `key` cannot be the dashboard's key, or nothing when it can: it is typed into a
// browser's field, so any printable UTF-8 goes, of a line's length.
std::optional<std::string> key_problem(std::string_view key, std::size_t& characters) {
    characters = 0;
    if (key.empty()) return tr("the key is empty");
    if (key.size() > MAX_KEY_BYTES) {
        return tr_fill("the key is longer than {most} bytes",
                       {{"most", std::to_string(MAX_KEY_BYTES)}});
    }
    for (std::size_t at = 0; at < key.size(); ++characters) {
        const Utf8Step step = utf8_step(key, at);
        if (!step.valid || step.character < 0x20 ||
            (step.character >= 0x7F && step.character <= 0x9F)) {
            return tr("the key holds a control character or is not UTF-8");
        }
        at += step.length;
    }
    return std::nullopt;
}

// Hashed all the same: the teacher decides, but knowingly.
void warn_if_short(std::size_t characters, std::ostream& errors) {
    if (characters >= SHORTEST_SAFE_WORD) return;
    errors << "zumplek: "
           << tr_n_fill(
                  "the word is only {count} character long; a word of fewer than "
                  "{least} characters is guessed from its hash in minutes, so use a "
                  "longer one",
                  "the word is only {count} characters long; a word of fewer than "
                  "{least} characters is guessed from its hash in minutes, so use a "
                  "longer one",
                  characters,
                  {{"count", std::to_string(characters)},
                   {"least", std::to_string(SHORTEST_SAFE_WORD)}})
           << '\n'
           << std::flush;
}

}  // namespace

int run_hash_word(WordPurpose purpose, int input_fd, std::ostream& out, std::ostream& errors) {
    const char* key = purpose == WordPurpose::restart ? "RESTART_WORD"
                      : purpose == WordPurpose::quit  ? "QUIT_WORD"
                                                      : "DASHBOARD_KEY";
    std::optional<std::string> word;
    if (::isatty(input_fd)) {
        word = ask(input_fd,
                   purpose == WordPurpose::restart
                       ? tr("The restart word, RESTART_WORD (it does not show): ")
                   : purpose == WordPurpose::quit
                       ? tr("The quit word, QUIT_WORD (it does not show): ")
                       : tr("The class server's dashboard key (it does not show): "),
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
    if (purpose == WordPurpose::dashboard) {
        std::size_t characters = 0;
        if (const auto problem = key_problem(*word, characters)) {
            errors << "zumplek: " << *problem << '\n';
            return 1;
        }
        warn_if_short(characters, errors);
        try {
            out << key << "_HASH = " << hash_secret(*word) << '\n' << std::flush;
        } catch (const std::runtime_error& error) {
            errors << "zumplek: " << error.what() << '\n';
            return 1;
        }
        return 0;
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
    warn_if_short(text.size(), errors);
    try {
        out << key << "_HASH = " << hash_word(text) << '\n' << std::flush;
    } catch (const std::runtime_error& error) {
        errors << "zumplek: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace zumplek
