// `zumplek --serve`: the class server. It serves the page to every pupil's browser, takes each
// pass's result and answers only once the row is committed to the store, and prints where the
// pupils find it. SIGINT and SIGTERM end it after the requests being answered are done.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/settings/settings.hpp"

namespace zumplek {

struct ServerSetup {
    Settings settings;
    ListenAddress listen;
    std::filesystem::path page_file;      // the browser edition's HTML file
    std::filesystem::path store_file;     // the SQLite store
    std::optional<std::string> database;  // RESULTS_DB: a PostgreSQL database in its place
};

// The largest request body taken; a result's is far smaller.
inline constexpr std::size_t MAX_REQUEST_BYTES = 16 * 1024;

// Runs the server until SIGINT or SIGTERM; the exit code (0, or 1 when it cannot start).
// `out` gets the addresses and the join code, `err` what went wrong; never a word or a key.
int run_class_server(const ServerSetup& setup, std::ostream& out, std::ostream& err);

// The lines of a QR code of `text` for a terminal, two rows of modules a line, with its quiet
// zone; empty when the text cannot be encoded.
std::string terminal_qr_code(const std::string& text);
// A QR code of `text` as an SVG element with its quiet zone, dark on white; empty when the
// text cannot be encoded.
std::string svg_qr_code(const std::string& text);

}  // namespace zumplek
