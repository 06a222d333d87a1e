/*
 * Blocks without a timeout until either descriptor has an event; input wins over a wake-up, and an
 * interrupted poll gives again.
 */
#include <poll.h>

#include <cerrno>

#include "platform/files/redirected_input.hpp"

namespace zumplek {

InputWait wait_for_input(int fd, int wake_fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) return InputWait::again;
    // Readable, ended (POLLHUP) or failed.
    return ready < 0 || fds[0].revents != 0 ? InputWait::read : InputWait::again;
}

}  // namespace zumplek
