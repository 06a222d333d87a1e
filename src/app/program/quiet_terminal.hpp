// The terminal that --hash-word asks for the word at: whether standard input is one, a line
// from it, and its echo turned off while the word is typed.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zumplek {

bool is_terminal(int fd);

// A line from the descriptor (UTF-8) without its line end; nothing at the end of the input at
// once.
std::optional<std::string> read_line(int fd);

// The terminal's echo and its signal keys off, given back at the end, so that the word never
// shows and a Ctrl+C cannot leave the terminal without its echo.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd);
    ~QuietTerminal();
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    struct Saved;  // the system's part

private:
    std::unique_ptr<Saved> saved_;  // null when nothing was changed
};

}  // namespace zumplek
