/*
 * Turns the text of a settings file into a Settings value, or throws SettingsError at the first
 * fault found. parse_settings() cuts the text into numbered lines for a SettingsParser;
 * take_line() picks the setting by its name, checks the value and keeps it with its line number;
 * finish() makes the checks that need the whole file and builds the result. A stored line number
 * of 0 means not set, which is how repeats, missing settings and half-given pairs are noticed.
 * parse_listen_address() and undeliverable_reason() stand outside the parser and report by their
 * return value.
 */
#include "app/settings/settings.hpp"

#include <algorithm>

#include "app/settings/word_hash.hpp"
#include "console/line_delivery.hpp"
#include "console/line_editor.hpp"
#include "text/translation.hpp"
#include "text/utf8.hpp"

namespace zumplek {

namespace {

constexpr std::string_view RESTART_KEY = "RESTART_WORD";
constexpr std::string_view QUIT_KEY = "QUIT_WORD";
constexpr std::string_view VOID_KEY = "VOID_WORD";
constexpr std::string_view RESULTS_FILE_KEY = "RESULTS_FILE";
constexpr std::string_view FULLSCREEN_KEY = "FULLSCREEN";
constexpr std::string_view CLASS_KEY = "CLASS";
// Counted in bytes, not characters: room for 64 ASCII letters, but for only 32 of a two-byte
// letter such as é.
constexpr std::size_t MAX_CLASS_LENGTH = 64;
constexpr std::string_view LOCK_KEY = "LOCK";
constexpr std::string_view HASH_SUFFIX = "_HASH";
constexpr std::string_view VOLUME_KEY = "VOLUME";
constexpr std::string_view LISTEN_KEY = "LISTEN";
constexpr std::string_view RESULTS_DB_KEY = "RESULTS_DB";
constexpr std::string_view DASHBOARD_KEY_HASH_KEY = "DASHBOARD_KEY_HASH";
constexpr std::string_view TLS_CERT_KEY = "TLS_CERT";
constexpr std::string_view TLS_KEY_KEY = "TLS_KEY";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A carriage return is not a blank here, so take_line() removes it before trimming; left in, it
// would become part of the value, and "true" would no longer match.
bool is_file_blank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the same characters and lasts only as long as they do; the parser
// copies what it keeps.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_file_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_file_blank(s.back())) s.remove_suffix(1);
    return s;
}

// One word being read: the word or its hash, and the line that set it (0: not set yet).
struct WordEntry {
    // The name without _HASH, even when the hash was given; messages about a missing word or two
    // equal words use it.
    std::string_view key;
    WordCheck check;
    std::int64_t line = 0;
};

// Whether two words that the settings give would be the same line at the prompt. Two hashes
// with their own salts cannot be told apart, so they count as different.
bool same_word(const WordCheck& a, const WordCheck& b) {
    if (!a.is_hashed() && !b.is_hashed()) return a.word == b.word;
    // The same hash string copied to two settings is still caught here.
    if (a.is_hashed() && b.is_hashed()) return a.hash == b.hash;
    const WordCheck& plain = a.is_hashed() ? b : a;
    const WordCheck& hashed = a.is_hashed() ? a : b;
    // One is plain and one hashed: the plain word is tried against the hash, whichever argument it
    // came in.
    return word_matches_hash(plain.word, hashed.hash);
}

// Takes the lines in file order, then finish(). Each value is checked before it is stored, so a
// refused line leaves the fields as they were.
class SettingsParser {
public:
    explicit SettingsParser(const std::string& file_name) : file_name_(file_name) {}

    void take_line(std::string_view line, std::int64_t number) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view content = trim_blanks(line);
        // A # starts a comment only as the first character after the blanks; later in a line it is
        // part of the value.
        if (content.empty() || content.front() == '#') return;
        // The first = divides the line, so a value may hold others: CLASS = 7=b gives the name
        // CLASS and the value 7=b.
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            fail(number, tr("expected a line of the form NAME = VALUE"));
        const std::string_view key = trim_blanks(content.substr(0, equals));
        const std::string_view value = trim_blanks(content.substr(equals + 1));
        if (key == RESULTS_FILE_KEY) return take_results_file(value, number);
        if (key == FULLSCREEN_KEY) {
            return take_flag(key, value, number, fullscreen_,
                             tr("FULLSCREEN must be true or false (igen or nem)"));
        }
        if (key == CLASS_KEY) return take_class(value, number);
        if (key == LOCK_KEY) {
            return take_flag(key, value, number, lock_,
                             tr("LOCK must be true or false (igen or nem)"));
        }
        if (key == VOLUME_KEY) return take_volume(value, number);
        if (key == LISTEN_KEY) return take_listen(value, number);
        if (key == RESULTS_DB_KEY) {
            check_once(RESULTS_DB_KEY, results_db_line_, number);
            // Only the scheme is looked at, in lower case; the rest of the address is not checked
            // here.
            if (!value.starts_with("postgresql://") && !value.starts_with("postgres://")) {
                fail(number, tr("RESULTS_DB must be a PostgreSQL address, postgresql://..."));
            }
            results_db_ = std::string(value);
            results_db_line_ = number;
            return;
        }
        // This name also ends in _HASH, so it must be matched before the suffix is cut off below;
        // as DASHBOARD_KEY it would be refused as unknown.
        if (key == DASHBOARD_KEY_HASH_KEY) {
            check_once(key, dashboard_key_line_, number);
            if (const auto problem = word_hash_problem(value)) {
                fail(number, setting_with_reason(key, *problem));
            }
            dashboard_key_hash_ = std::string(value);
            dashboard_key_line_ = number;
            return;
        }
        if (key == TLS_CERT_KEY) return take_tls_file(key, value, number, tls_cert_);
        if (key == TLS_KEY_KEY) return take_tls_file(key, value, number, tls_key_);
        // Both forms of a word lead to one entry: QUIT_WORD_HASH loses its last 5 characters and
        // finds quit_, and `hashed` remembers the form.
        const bool hashed = key.ends_with(HASH_SUFFIX);
        const std::string_view word_key =
            hashed ? key.substr(0, key.size() - HASH_SUFFIX.size()) : key;
        WordEntry* entry = word_key == RESTART_KEY ? &restart_
                           : word_key == QUIT_KEY  ? &quit_
                           : word_key == VOID_KEY  ? &void_
                                                   : nullptr;
        if (entry == nullptr) {
            fail(number, tr("unknown setting; the settings are RESTART_WORD, QUIT_WORD, "
                            "VOID_WORD (or RESTART_WORD_HASH, QUIT_WORD_HASH, VOID_WORD_HASH), "
                            "RESULTS_FILE, FULLSCREEN, LOCK, VOLUME, CLASS, LISTEN, RESULTS_DB, "
                            "DASHBOARD_KEY_HASH, TLS_CERT and TLS_KEY"));
        }
        // Tested before check_once(), so that giving both forms gets a message of its own. The
        // entry's form means something only once its line is set.
        if (entry->line != 0 && entry->check.is_hashed() != hashed) {
            fail(number, tr_fill("{setting} gives a word that line {line} already gives; set the "
                                 "word or its hash, not both",
                                 {{"setting", key}, {"line", std::to_string(entry->line)}}));
        }
        check_once(key, entry->line, number);
        WordCheck check = hashed ? hashed_word(key, value, number) : plain_word(key, value, number);
        for (const WordEntry* other : {&restart_, &quit_, &void_}) {
            if (other == entry || other->line == 0 || !same_word(other->check, check)) continue;
            fail(number, tr_fill("{setting} is the same word as {other} (line {line}); the "
                                 "two words must differ",
                                 {{"setting", key},
                                  {"other", other->key},
                                  {"line", std::to_string(other->line)}}));
        }
        entry->check = std::move(check);
        entry->line = number;
    }

    Settings finish() const {
        // void_ is not in this list because it may be missing. A missing setting has no line to
        // point to, so the message begins with the file name alone.
        for (const WordEntry* entry : {&restart_, &quit_}) {
            if (entry->line == 0) {
                throw SettingsError(file_name_ + ": " +
                                    tr_fill("{setting} is not set", {{"setting", entry->key}}));
            }
        }
        if (tls_cert_.line == 0 && tls_key_.line != 0) {
            fail(tls_key_.line, tr("TLS_KEY is set without TLS_CERT; set both or neither"));
        }
        if (tls_cert_.line != 0 && tls_key_.line == 0) {
            fail(tls_cert_.line, tr("TLS_CERT is set without TLS_KEY; set both or neither"));
        }
        Settings settings;
        settings.words = SettingsWords(restart_.check, quit_.check);
        if (void_.line != 0) settings.words.void_word = void_.check;
        settings.results_file = results_file_;
        settings.fullscreen = fullscreen_.value;
        settings.lock = lock_.value;
        // The LOCK line decides this field as well as settings.lock.
        settings.words.quit_at_title_screen = lock_.value;
        settings.class_label = class_label_;
        settings.volume = volume_;
        settings.listen = listen_;
        settings.results_db = results_db_;
        settings.dashboard_key_hash = dashboard_key_hash_;
        // The two checks above leave both files set or neither, so the certificate's line answers
        // for the pair.
        if (tls_cert_.line != 0) {
            settings.tls_cert = tls_cert_.file;
            settings.tls_key = tls_key_.file;
        }
        return settings;
    }

private:
    // A file named by a setting and the line that named it.
    struct FileEntry {
        std::filesystem::path file;
        std::int64_t line = 0;
    };

    void take_tls_file(std::string_view key, std::string_view value, std::int64_t number,
                       FileEntry& entry) {
        check_once(key, entry.line, number);
        // The empty value must be ruled out first, since back() needs a character. A NUL would cut
        // the path short wherever it is passed on as a C string, as tls_context() does.
        if (value.empty() || value.find('\0') != std::string_view::npos || value.back() == '/') {
            fail(number, setting_with_reason(key, tr("must name a file")));
        }
        entry.file = std::filesystem::path(std::string(value));
        entry.line = number;
    }

    // A true/false setting and the line that set it.
    struct Flag {
        bool value = false;
        std::int64_t line = 0;
    };

    // The reason is a predicate: "QUIT_WORD" and "is empty" make "QUIT_WORD is empty".
    static std::string setting_with_reason(std::string_view key, const std::string& reason) {
        // TRANSLATORS: a setting's name and a reason below, as in "QUIT_WORD is empty"; give the
        // name its article where your language needs one.
        return tr_fill("{setting} {reason}", {{"setting", key}, {"reason", reason}});
    }

    // Converts the UTF-8 value to Text, then asks whether line input could deliver it; a word that
    // cannot be typed could never be matched at the prompt.
    WordCheck plain_word(std::string_view key, std::string_view value, std::int64_t number) const {
        Text word;
        if (!text_from_utf8(value, word)) {
            fail(number, tr_fill("{setting} holds a character that code page 437 has no form "
                                 "for, so it cannot be typed at the prompt",
                                 {{"setting", key}}));
        }
        if (const auto reason = undeliverable_reason(word)) {
            fail(number, setting_with_reason(key, *reason));
        }
        return WordCheck::plain(std::move(word));
    }

    // Only the form of the hash can be checked. Whether the word behind it can be typed cannot be
    // read from it, so the tests of plain_word() have no counterpart here.
    WordCheck hashed_word(std::string_view key, std::string_view value, std::int64_t number) const {
        if (const auto problem = word_hash_problem(value)) {
            fail(number, setting_with_reason(key, *problem));
        }
        return WordCheck::hashed(std::string(value));
    }

    // The comparison is exact, so True or IGEN is refused. The caller passes the refusal as a
    // finished sentence.
    void take_flag(std::string_view key, std::string_view value, std::int64_t number, Flag& flag,
                   const std::string& not_a_truth_value) {
        check_once(key, flag.line, number);
        // The teacher's own words stand beside the English ones, written as these are.
        if (value == "true" || value == "igen") {
            flag.value = true;
        } else if (value == "false" || value == "nem") {
            flag.value = false;
        } else {
            fail(number, not_a_truth_value);
        }
        flag.line = number;
    }

    void take_results_file(std::string_view value, std::int64_t number) {
        check_once(RESULTS_FILE_KEY, results_file_line_, number);
        if (value.empty()) {
            fail(number, tr("RESULTS_FILE is empty; leave the line out to keep no results"));
        }
        if (value.find('\0') != std::string_view::npos) {
            fail(number, tr("RESULTS_FILE holds a NUL character"));
        }
        if (value.back() == '/') fail(number, tr("RESULTS_FILE names a folder, not a file"));
        results_file_ = std::filesystem::path(std::string(value));
        results_file_line_ = number;
    }

    // A label for the rows of the results file: printable UTF-8, short.
    void take_class(std::string_view value, std::int64_t number) {
        check_once(CLASS_KEY, class_line_, number);
        if (value.empty()) fail(number, tr("CLASS is empty; leave the line out to give no class"));
        if (value.size() > MAX_CLASS_LENGTH) {
            fail(number, tr_fill("CLASS is longer than {most} bytes",
                                 {{"most", std::to_string(MAX_CLASS_LENGTH)}}));
        }
        // Goes by whole characters, because bytes from 0x80 to 0x9F also occur inside valid ones:
        // É is the bytes C3 89, yet its character 0xC9 is allowed. An invalid step is refused
        // before its length is used.
        for (std::size_t at = 0; at < value.size();) {
            const Utf8Step step = utf8_step(value, at);
            if (!step.valid || step.character < 0x20 ||
                (step.character >= 0x7F && step.character <= 0x9F)) {
                fail(number, tr("CLASS holds a control character or is not UTF-8"));
            }
            at += step.length;
        }
        class_label_ = std::string(value);
        class_line_ = number;
    }

    void take_volume(std::string_view value, std::int64_t number) {
        check_once(VOLUME_KEY, volume_line_, number);
        // At most three digits reach std::stoi, so it can neither throw nor overflow. An empty
        // value, -5 and 1000 become -1, and 101 stays 101; all are refused below, while 007 is
        // read as 7.
        const bool digits =
            !value.empty() && value.size() <= 3 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int volume = digits ? std::stoi(std::string(value)) : -1;
        if (volume < 0 || volume > 100) {
            fail(number, tr("VOLUME must be a whole number from 0 to 100"));
        }
        volume_ = volume;
        volume_line_ = number;
    }

    void take_listen(std::string_view value, std::int64_t number) {
        check_once(LISTEN_KEY, listen_line_, number);
        const auto address = parse_listen_address(value);
        if (!address) {
            fail(number, tr("LISTEN must be HOST:PORT, such as 0.0.0.0:8437 or [::]:8437"));
        }
        listen_ = *address;
        listen_line_ = number;
    }

    // Call it before storing the new value, while the field still holds the first line's number.
    // Lines count from 1, which leaves 0 free for not set.
    void check_once(std::string_view key, std::int64_t first_line, std::int64_t number) const {
        if (first_line != 0) {
            fail(number, tr_fill("{setting} is set twice (first on line {line})",
                                 {{"setting", key}, {"line", std::to_string(first_line)}}));
        }
    }

    // Puts the place before the message, in the form file:line: message, so callers pass only the
    // sentence.
    [[noreturn]] void fail(std::int64_t line, const std::string& what) const {
        throw SettingsError(file_name_ + ":" + std::to_string(line) + ": " + what);
    }

    // A reference, not a copy: the string given to the constructor must outlive the parser, as the
    // argument of parse_settings() does.
    const std::string& file_name_;
    ListenAddress listen_;
    std::int64_t listen_line_ = 0;
    std::optional<std::string> results_db_;
    std::int64_t results_db_line_ = 0;
    std::optional<std::string> dashboard_key_hash_;
    std::int64_t dashboard_key_line_ = 0;
    FileEntry tls_cert_;
    FileEntry tls_key_;
    WordEntry restart_{RESTART_KEY, {}, 0};
    WordEntry quit_{QUIT_KEY, {}, 0};
    WordEntry void_{VOID_KEY, {}, 0};  // optional
    std::optional<std::filesystem::path> results_file_;
    std::int64_t results_file_line_ = 0;
    Flag fullscreen_;
    Flag lock_;
    std::string class_label_;
    std::int64_t class_line_ = 0;
    // Stays 100 when the file has no VOLUME line.
    int volume_ = 100;
    std::int64_t volume_line_ = 0;
};

}  // namespace

// Splits at the last colon, since an IPv6 host holds colons itself: [::]:8437 is cut at index 4
// into [::] and 8437, and the host is returned without its brackets as ::. Only the characters and
// length of the host are checked, not whether it names a real address.
std::optional<ListenAddress> parse_listen_address(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    // A colon at 0 means there is no host; refusing it here keeps host.front() valid below.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.front() == '[') {
        // Three characters are the least that leave something between the brackets. [::1] without
        // a port is refused here too: its last colon is inside the brackets, which leaves [: as
        // the host.
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // an IPv6 address goes in brackets
    }
    const auto host_character = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == ':';
    };
    if (host.empty() || host.size() > 253 || !std::all_of(host.begin(), host.end(), host_character))
        return std::nullopt;
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Five digits fit an int, so 99999 is read without overflow and refused on the next line. Port
    // 0 is let through.
    const int number = std::stoi(std::string(port));
    if (number > 65535) return std::nullopt;
    return ListenAddress{std::string(host), number};
}

// TRANSLATORS: the reasons below follow the name of the setting, as in "QUIT_WORD is empty".
std::optional<std::string> undeliverable_reason(const Text& word) {
    // The empty word is answered here, so line_refusal() is asked only about words with at least
    // one character.
    if (word.empty()) return tr("is empty");
    const std::optional<LineRefusal> refusal = line_refusal(word);
    if (!refusal) return std::nullopt;
    switch (*refusal) {
        case LineRefusal::too_long:
            return tr_fill("is longer than {count} characters, more than line input takes",
                           {{"count", std::to_string(MAX_LINE_LENGTH)}});
        case LineRefusal::blanks_removed:
            return tr("begins or ends with a blank, which line input removes");
        case LineRefusal::taken_as_quoted:
            return tr(
                "begins with a double quote, which line input takes as the start of a quoted "
                "reply (write the word without quotes)");
        case LineRefusal::more_than_one_item:
            return tr("holds a comma, which line input refuses in a reply");
        case LineRefusal::not_typed:
            // Leaves the switch for the sentence at the end of the function.
            break;
    }
    return tr("holds a character that no key enters at a prompt");
}

Settings parse_settings(std::string_view content, const std::string& file_name) {
    // Left in place, the mark would stick to the name on the first line, and RESTART_WORD there
    // would be refused as unknown.
    if (content.starts_with(BYTE_ORDER_MARK)) content.remove_prefix(BYTE_ORDER_MARK.size());
    SettingsParser parser(file_name);
    std::int64_t number = 0;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        // Without a line feed, `end` is npos and substr() takes the rest, so a last line with no
        // line end is read too. Blank and comment lines are counted as well, which keeps the
        // numbers in messages equal to the lines of the file.
        parser.take_line(content.substr(0, end), ++number);
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    // Empty text skips the loop and is refused here, because RESTART_WORD is not set.
    return parser.finish();
}

}  // namespace zumplek
