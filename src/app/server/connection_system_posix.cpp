/*
 * Gives the connection loop its reads, writes, waits and addresses through poll() and an eventfd
 * for each wake-up. A thread sleeps in wait_ready on one socket and up to two wake-ups; another
 * thread's set() makes the eventfd readable, which ends the wait and every later one until
 * clear(). Reads and writes answer WOULD_BLOCK when nothing can move, and the caller then waits in
 * that direction and tries again. This needs prepare_connection first: on a blocking socket they
 * would hold the thread where no wake-up reaches it.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "app/server/connection_system.hpp"

namespace zumplek {
namespace {

using Clock = std::chrono::steady_clock;

int milliseconds_until(Clock::time_point deadline) {
    // Rounded up, so that 0.4 ms left becomes 1: rounded down it would be 0, and poll() would
    // return before the deadline. A deadline already past gives 0, one look without waiting, and
    // the cap of a day keeps the cast within int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 24 * 3600 * 1000));
}

// Any other family leaves the text empty and the port -1.
void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    ip.clear();
    port = -1;
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) ip = text;
        port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            // A mapped address keeps its IPv4 part in the last four of its 16 bytes, from index
            // 12.
            if (::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, sizeof text) != nullptr)
                ip = text;
        } else if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) != nullptr) {
            ip = text;
        }
        port = ntohs(in6->sin6_port);
    }
}

}  // namespace

// The counter starts at 0, so nothing is readable before the first set(). The sender is the same
// descriptor, which the destructor therefore closes once.
WakeUp::WakeUp() : handle_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), sender_(handle_) {
    if (handle_ < 0) throw std::runtime_error(std::strerror(errno));
}

WakeUp::~WakeUp() {
    ::close(static_cast<int>(handle_));
}

void WakeUp::set() {
    const std::uint64_t one = 1;
    // Sets add up in the counter and still make one readable state. The write can fail on a full
    // counter, but then the eventfd is readable already.
    [[maybe_unused]] const ssize_t ignored = ::write(static_cast<int>(sender_), &one, sizeof one);
}

void WakeUp::clear() {
    std::uint64_t value = 0;
    // One read takes the whole count and leaves 0, however many sets came before; with none, the
    // non-blocking read returns at once.
    [[maybe_unused]] const ssize_t ignored =
        ::read(static_cast<int>(handle_), &value, sizeof value);
}

Readiness wait_ready(SocketHandle socket, Direction direction,
                     std::initializer_list<const WakeUp*> wakes, int milliseconds) {
    const short events = direction == Direction::in ? POLLIN : POLLOUT;
    pollfd fds[3] = {{static_cast<int>(socket), events, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    for (const WakeUp* wake : wakes) {
        if (count == 3) break;
        fds[count++].fd = static_cast<int>(wake->handle());
    }
    // Fixed once before the loop, so that a wait broken by signals does not start its full time
    // again.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    Readiness seen;
    for (;;) {
        const int n = ::poll(fds, count, milliseconds_until(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            seen.failed = true;
            return seen;
        }
        break;
    }
    // poll() reports hang-ups and errors unasked. After a timeout every revents is 0, so all three
    // answers stay false.
    seen.socket = (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL)) != 0;
    seen.woken[0] = count > 1 && fds[1].revents != 0;
    seen.woken[1] = count > 2 && fds[2].revents != 0;
    return seen;
}

std::ptrdiff_t receive_some(SocketHandle socket, char* out, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(static_cast<int>(socket), out, size, 0);
        // A 0 here is CONNECTION_CLOSED.
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? WOULD_BLOCK : SOCKET_FAULT;
    }
}

std::ptrdiff_t send_some(SocketHandle socket, const char* data, std::size_t size) {
    for (;;) {
        // Without MSG_NOSIGNAL a write to a peer that has gone raises SIGPIPE, which ends the
        // process by default.
        const ssize_t n = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
        if (n > 0) return n;
        if (n == 0) return SOCKET_FAULT;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? WOULD_BLOCK : SOCKET_FAULT;
    }
}

void prepare_connection(SocketHandle socket) {
    const int fd = static_cast<int>(socket);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Otherwise a small write may be held back until the peer has acknowledged the one before.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void widen_listening_backlog(SocketHandle listening) {
    ::listen(static_cast<int>(listening), SOMAXCONN);
}

void end_writes(SocketHandle socket) {
    ::shutdown(static_cast<int>(socket), SHUT_WR);
}

void close_socket(SocketHandle socket) {
    ::close(static_cast<int>(socket));
}

void peer_address(SocketHandle socket, std::string& ip, int& port) {
    // Large enough for either family; address_text reads the family to choose the layout.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &length) !=
        0) {
        ip.clear();
        port = -1;
        return;
    }
    address_text(address, ip, port);
}

void local_address(SocketHandle socket, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &length) !=
        0) {
        ip.clear();
        port = -1;
        return;
    }
    address_text(address, ip, port);
}

}  // namespace zumplek
