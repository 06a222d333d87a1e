/*
 * Runs the reader thread with poll() on two descriptors, the input and an eventfd that ends the
 * wait. A request wakes the loop, one chunk is read outside the lock, and the bytes are stored
 * before the callback tells the owner to take them.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/redirected_input.hpp"
#include "platform/sdl/input_reader.hpp"

namespace zumplek {

InputReader::InputReader(int fd, std::function<void()> ready)
    : fd_(fd), ready_(std::move(ready)), stop_fd_(eventfd(0, EFD_CLOEXEC)) {
    if (stop_fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        close(stop_fd_);
        throw;
    }
}

InputReader::~InputReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The thread may sleep in either of two places: this wakes the wait for a request, the write
    // below wakes poll().
    asked_.notify_one();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
    thread_.join();
    close(stop_fd_);
}

void InputReader::run() {
    std::vector<std::uint8_t> chunk(RedirectedInput::CHUNK_SIZE);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            asked_.wait(lock, [this] { return requested_ || stopping_; });
            if (stopping_) return;
        }
        // Asleep until the input is readable (or ended), or the reader must stop.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        while (poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        // Stopping comes before readable input, so the destructor never waits on a read that
        // begins after it.
        if (fds[1].revents != 0) return;
        const std::size_t count = read_some(fd_, chunk);
        {
            std::lock_guard lock(mutex_);
            result_.emplace(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
            // Cleared under the same lock that stores the result, so request() cannot slip in a
            // second read between the two.
            requested_ = false;
        }
        if (ready_) ready_();
    }
}

}  // namespace zumplek
