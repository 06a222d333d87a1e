/*
 * Reads the word byte by byte and changes the terminal's local flags for as long as a
 * QuietTerminal object lives.
 */
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "app/program/quiet_terminal.hpp"

namespace zumplek {

bool is_terminal(int fd) {
    return ::isatty(fd) != 0;
}

std::optional<std::string> read_line(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        // One byte per read, so nothing after the line end is taken from the descriptor; a
        // signal's interruption just repeats the read.
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // Input that ends without a line end still counts: "ab" is returned, an empty line is not.
        if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

struct QuietTerminal::Saved {
    int fd;
    termios settings;
};

QuietTerminal::QuietTerminal(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return;
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ISIG));
    quiet.c_lflag |= ICANON;
    if (::tcsetattr(fd, TCSANOW, &quiet) == 0) saved_.reset(new Saved{fd, saved});
}

QuietTerminal::~QuietTerminal() {
    if (saved_) ::tcsetattr(saved_->fd, TCSANOW, &saved_->settings);
}

}  // namespace zumplek
