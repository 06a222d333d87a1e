// The program's settings, read at start from a plain settings file (settings_file.hpp finds
// and reads it; the page parses its settings block): the two operator words (each plain or as
// its hash), and optionally the results file, full screen and the lock.
//
// `NAME = VALUE` lines in UTF-8; blank lines and `#` comments are skipped. The word is taken as
// written (no quotes), blanks and tabs around it dropped, converted to code page 437 as typed
// text is. Nothing here ever puts a word into a message.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/settings/settings_words.hpp"
#include "platform/files/input_file.hpp"
#include "text/text.hpp"

namespace zumplek {

// The settings cannot be used; what() names the file (and the line, when there is one) and
// what is wrong, or every place that was searched. It never holds a word.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the class server listens: a host (a name, an IPv4 address, or an IPv6 one in
// brackets) and a port (0: any free one).
struct ListenAddress {
    std::string host = "0.0.0.0";
    int port = 8437;
    friend bool operator==(const ListenAddress&, const ListenAddress&) = default;
};

// "HOST:PORT" as LISTEN and --listen give it, or nothing when it is not one.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

struct Settings {
    SettingsWords words;                                // RESTART_WORD and QUIT_WORD
    std::optional<std::filesystem::path> results_file;  // RESULTS_FILE: where passes are kept
    bool fullscreen = false;  // FULLSCREEN = true: the window starts full screen (not headless)
    int volume = 100;         // VOLUME = 0..100: the speaker's loudness; 0 is silent, same timing
    std::string class_label;  // CLASS = 7.b: the class cell of each new results row
    std::filesystem::path file;                 // the settings file these were read from
    std::optional<FileIdentity> file_identity;  // and which file that is, for own-input checks
    // LOCK = true: the pass ends only through the operator words; closing the window and the
    // break keys are ignored (termination signals other than SIGINT still end the program).
    bool lock = false;
    ListenAddress listen;  // LISTEN = 0.0.0.0:8437: where --serve listens
    // RESULTS_DB = postgresql://...: the PostgreSQL database --serve keeps the results in.
    std::optional<std::string> results_db;
    // DASHBOARD_KEY_HASH = $argon2id$...: the Argon2id hash of the dashboard's key, fixed by the
    // teacher (zumplek --hash-word dashboard); without it --serve makes a new key at each start.
    std::optional<std::string> dashboard_key_hash;
    // TLS_CERT and TLS_KEY, both or neither: the certificate (PEM, with its chain) and private
    // key --serve speaks HTTPS with. Kept as written; a relative name is taken from the
    // settings file's folder by the server's setup.
    std::optional<std::filesystem::path> tls_cert;
    std::optional<std::filesystem::path> tls_key;
};

// Why line input could never deliver `word` exactly as it stands, or nothing when it can.
// The reason names no character of the word.
std::optional<std::string> undeliverable_reason(const Text& word);

// Parses the content of a settings file; `file_name` is used in messages only, and
// RESULTS_FILE is kept as written. Throws SettingsError("FILE:LINE: what is wrong") for a bad
// line, and SettingsError("FILE: ...") when a word is missing.
Settings parse_settings(std::string_view content, const std::string& file_name);

}  // namespace zumplek
