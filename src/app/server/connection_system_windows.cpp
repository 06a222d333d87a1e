/*
 * Does the same work as the Linux twin through Winsock, where a wake-up is a pair of UDP sockets
 * instead of one eventfd. The setter's socket sends a datagram to the waiting one, wait_ready sees
 * it as readable, and clear() takes out whatever is queued. Errors come from WSAGetLastError, not
 * errno, and must be read before another Winsock call replaces them. As on Linux, a connection
 * goes through prepare_connection before the reads and writes can answer WOULD_BLOCK.
 */
#include <winsock2.h>
// Winsock's header goes before the system's,
#include <windows.h>
// and this after both.
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "app/server/connection_system.hpp"

namespace zumplek {
namespace {

using Clock = std::chrono::steady_clock;

// INVALID_SOCKET has all bits set, so it is -1 as a SocketHandle and comes back unchanged here.
SOCKET as_socket(SocketHandle handle) {
    return static_cast<SOCKET>(handle);
}

int milliseconds_until(Clock::time_point deadline) {
    // Rounded up, so that 1.2 ms left waits 2 and the wait does not end early; a past deadline
    // gives 0, and the cap of a day fits an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 24 * 3600 * 1000));
}

// Ends the start the failed wake-up made.
[[noreturn]] void fail(const char* what) {
    // Read before WSACleanup, which may set an error of its own.
    const int error = WSAGetLastError();
    WSACleanup();
    throw std::runtime_error(std::string(what) + " (Winsock " + std::to_string(error) + ")");
}

// True when the system took the change; the wake-ups depend on it, since clear() reads until a
// read would block.
bool non_blocking(SOCKET socket) {
    u_long yes = 1;
    return ioctlsocket(socket, FIONBIO, &yes) == 0;
}

void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    ip.clear();
    port = -1;
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) ip = text;
        port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        // An IPv4 peer on a socket that serves both families shows up as a mapped IPv6 address;
        // writing it as IPv4 gives one machine the same text whichever way it came.
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            if (inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, sizeof text) != nullptr)
                ip = text;
        } else if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) != nullptr) {
            ip = text;
        }
        port = ntohs(in6->sin6_port);
    }
}

}  // namespace

// WSAPoll waits for sockets alone: a wake-up is a UDP socket on the loopback address that the
// setter sends a datagram to, readable while one is queued there. Each wake-up holds Winsock
// started (it counts its starts), whoever else uses it.
WakeUp::WakeUp() : handle_(static_cast<SocketHandle>(INVALID_SOCKET)), sender_(handle_) {
    WSADATA started{};
    // WSAStartup returns its error itself, and a start that failed must not be matched by a
    // WSACleanup, so this throws directly instead of through fail().
    if (const int error = WSAStartup(MAKEWORD(2, 2), &started); error != 0) {
        throw std::runtime_error("Winsock does not start (" + std::to_string(error) + ")");
    }
    const SOCKET receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (receiver == INVALID_SOCKET) fail("no socket for a wake-up");
    handle_ = static_cast<SocketHandle>(receiver);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // The port is still 0, so bind lets the system choose a free one; getsockname then writes the
    // chosen port into `address`, where the sender's connect below finds it.
    if (bind(receiver, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        !non_blocking(receiver)) {
        // A constructor that throws gets no destructor call, so each failing path closes the
        // sockets made so far, and fail() gives back the Winsock start.
        closesocket(receiver);
        fail("no loopback address for a wake-up");
    }
    const SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // Once connected, the sender needs no address with each send.
    if (sender == INVALID_SOCKET ||
        connect(sender, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !non_blocking(sender)) {
        if (sender != INVALID_SOCKET) closesocket(sender);
        closesocket(receiver);
        fail("no loopback address for a wake-up");
    }
    // Set last: from here on the destructor owns both sockets and the start.
    sender_ = static_cast<SocketHandle>(sender);
}

WakeUp::~WakeUp() {
    // The sockets are closed while Winsock is still started; WSACleanup then undoes the one start
    // the constructor made.
    closesocket(as_socket(sender_));
    closesocket(as_socket(handle_));
    WSACleanup();
}

void WakeUp::set() {
    const char one = 1;
    // The result is not looked at: when no more datagrams fit, those already queued keep the
    // receiver readable.
    send(as_socket(sender_), &one, 1, 0);
}

void WakeUp::clear() {
    char sink[16];
    // Each set() queues a datagram of its own, so three sets need three reads, where an eventfd
    // needs one. The receiver is non-blocking, so the read after the last datagram fails and ends
    // the loop.
    while (recv(as_socket(handle_), sink, sizeof sink, 0) > 0) {
    }
}

Readiness wait_ready(SocketHandle socket, Direction direction,
                     std::initializer_list<const WakeUp*> wakes, int milliseconds) {
    const SHORT events = direction == Direction::in ? POLLRDNORM : POLLWRNORM;
    WSAPOLLFD fds[3] = {{as_socket(socket), events, 0},
                        {INVALID_SOCKET, POLLRDNORM, 0},
                        {INVALID_SOCKET, POLLRDNORM, 0}};
    ULONG count = 1;
    for (const WakeUp* wake : wakes) {
        // The array has room for the socket and two wake-ups; more would write past its end.
        if (count == 3) break;
        fds[count++].fd = as_socket(wake->handle());
    }
    // Fixed before the loop, so that an interrupted wait goes on with the time left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    Readiness seen;
    for (;;) {
        const int n = WSAPoll(fds, count, milliseconds_until(deadline));
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) continue;
        if (n == SOCKET_ERROR) {
            seen.failed = true;
            return seen;
        }
        break;
    }
    // Errors and hang-ups count as ready too, so the caller goes on to a read or write that tells
    // what happened.
    seen.socket = (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL)) != 0;
    seen.woken[0] = count > 1 && fds[1].revents != 0;
    seen.woken[1] = count > 2 && fds[2].revents != 0;
    return seen;
}

// Winsock takes the length as an int, so a larger size is cut to 2^30 bytes; the caller gets the
// number read and may ask again. An interrupted call answers WOULD_BLOCK, which sends the caller
// through a wait instead of a loop here.
std::ptrdiff_t receive_some(SocketHandle socket, char* out, std::size_t size) {
    const int n =
        recv(as_socket(socket), out, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    if (n >= 0) return n;
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR ? WOULD_BLOCK : SOCKET_FAULT;
}

// Winsock raises no signal when the peer has gone: a plain send.
std::ptrdiff_t send_some(SocketHandle socket, const char* data, std::size_t size) {
    const int n =
        send(as_socket(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    // May be less than `size`: the caller sends the rest from this offset.
    if (n > 0) return n;
    if (n == 0) return SOCKET_FAULT;
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR ? WOULD_BLOCK : SOCKET_FAULT;
}

void prepare_connection(SocketHandle socket) {
    // Needed before the first read or write, which would otherwise hold the thread.
    non_blocking(as_socket(socket));
    const BOOL yes = TRUE;
    setsockopt(as_socket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

void widen_listening_backlog(SocketHandle listening) {
    listen(as_socket(listening), SOMAXCONN);
}

// Only the sending side ends; what the peer still sends can be read until close_socket.
void end_writes(SocketHandle socket) {
    shutdown(as_socket(socket), SD_SEND);
}

// A SOCKET is not a C file descriptor, so it needs closesocket.
void close_socket(SocketHandle socket) {
    closesocket(as_socket(socket));
}

void peer_address(SocketHandle socket, std::string& ip, int& port) {
    sockaddr_storage address{};
    int length = sizeof address;
    // Fails, for one, when the socket is not connected; the caller then gets the empty text and
    // -1.
    if (getpeername(as_socket(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ip.clear();
        port = -1;
        return;
    }
    address_text(address, ip, port);
}

void local_address(SocketHandle socket, std::string& ip, int& port) {
    sockaddr_storage address{};
    int length = sizeof address;
    if (getsockname(as_socket(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ip.clear();
        port = -1;
        return;
    }
    address_text(address, ip, port);
}

}  // namespace zumplek
