// Keys from a redirected standard input (a file or a pipe), for the backends. A line ends at a
// carriage return, a line feed, or the two together (one Enter each time); the input is taken
// as UTF-8 and mapped as typed text is (a byte that is not valid UTF-8 stands for its
// code-page-437 character); control bytes act as their Ctrl keys.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/key.hpp"

namespace zumplek {

class RedirectedInput {
public:
    static constexpr std::size_t CHUNK_SIZE = 4096;

    explicit RedirectedInput(int fd) : fd_(fd) {}

    int fd() const { return fd_; }
    // Whether the end (or a read error) has been met; keys read before it may still be held.
    bool ended() const { return ended_; }

    // One read of at most CHUNK_SIZE bytes, blocking while the descriptor holds none (call it
    // once poll() finds the descriptor readable); their keys are appended to `keys`.
    void read_into(std::deque<KeyPress>& keys);
    // The same for bytes read elsewhere (by a reader thread); no bytes: the input has ended.
    void take(std::span<const std::uint8_t> bytes, std::deque<KeyPress>& keys);

private:
    int fd_;
    std::vector<std::uint8_t> pending_bytes_;  // a UTF-8 sequence cut by the end of a read
    bool ended_ = false;
    bool last_was_carriage_return_ = false;
};

// One read(2) of at most `buffer.size()` bytes, retried when a signal interrupts it; 0 at the
// end of the input and on a read error, which ends the input as its end does.
std::size_t read_some(int fd, std::span<std::uint8_t> buffer);

enum class InputWait { read, again };
// Sleeps until `fd` is readable, ended or failed (read), or until `wake_fd` turns readable or
// a signal interrupts the sleep (again). On Windows it returns read at once: the read itself
// waits, and the termination handler cancels it.
InputWait wait_for_input(int fd, int wake_fd);

// Whether the descriptor counts as redirected: a regular file or a pipe, not a terminal, a
// character device or a closed descriptor (so a program started from a desktop menu still
// reads the keyboard).
bool is_redirected(int fd);

}  // namespace zumplek
