// Line input's keys when standard input is a file or a pipe: each line is read from it as
// keys. A line ends at a carriage return, a line feed, or the two together (one Enter each
// time); the input is taken as UTF-8 and mapped as typed text is (a byte that is not valid
// UTF-8 stands for its code-page-437 character); control bytes act as their Ctrl keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "console/line_input.hpp"

namespace zumplek {

class RedirectedInput final : public KeySource {
public:
    // How often `while_waiting` runs while no input comes.
    static constexpr std::chrono::milliseconds WAITING_CHECK{100};

    // `while_waiting` runs every WAITING_CHECK while input is awaited, so that a pipe which
    // stays open and silent cannot hold off the window being closed or a termination signal:
    // it may throw to end the wait (the console throws QuitRequested).
    explicit RedirectedInput(int fd, std::function<void()> while_waiting = {})
        : fd_(fd), while_waiting_(std::move(while_waiting)) {}
    bool key_waiting() override;
    // Throws FatalError(INPUT_PAST_END_OF_FILE) at the end of the input.
    KeyPress next_key() override;
    void discard_waiting() override;

private:
    // Sleeps until the input has bytes (or has ended), running while_waiting_ meanwhile.
    void await_input();

    int fd_;
    std::function<void()> while_waiting_;
    std::deque<KeyPress> decoded_;
    std::vector<std::uint8_t> pending_bytes_;
    bool ended_ = false;
    bool last_was_carriage_return_ = false;
};

// Whether the descriptor counts as redirected: a regular file or a pipe, not a terminal, a
// character device or a closed descriptor (so a program started from a desktop menu still
// reads the keyboard).
bool is_redirected(int fd);

}  // namespace zumplek
