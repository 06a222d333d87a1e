// What the class server's connection loop (guarded_http.cpp) asks of the system's sockets: a
// connection's reads, writes and waits, its addresses, and the wake-ups that end a
// connection's wait from another thread. Each system has its twin: poll() with an eventfd for
// each wake-up on Linux, WSAPoll() with a loopback socket for each wake-up on Windows (whose
// WSAPoll waits for sockets alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zumplek {

// A socket as the system gives it (a descriptor on Linux, a SOCKET on Windows).
using SocketHandle = std::intptr_t;

// Set by one thread, seen by every thread waiting on it until it is cleared.
class WakeUp {
public:
    // Throws std::runtime_error when the system gives none.
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    void set();
    void clear();
    SocketHandle handle() const { return handle_; }

private:
    SocketHandle handle_;
    SocketHandle sender_;  // what sets it, where that is another socket than the one waited on
};

enum class Direction { in, out };

// What a wait saw: the socket ready (for its direction, or closed or failed, which its next
// read or write tells), which of the wake-ups are set, or a fault of the wait itself.
struct Readiness {
    bool failed = false;
    bool socket = false;
    bool woken[2] = {false, false};
};

// Waits at most `milliseconds` until `socket` is ready in `direction` or one of `wakes` (at
// most two) is set; a wait the system interrupts goes on to the same end.
Readiness wait_ready(SocketHandle socket, Direction direction,
                     std::initializer_list<const WakeUp*> wakes, int milliseconds);

// What a non-blocking read or write came to, beside the bytes it moved (> 0).
inline constexpr std::ptrdiff_t CONNECTION_CLOSED = 0;  // a read: the peer has closed
inline constexpr std::ptrdiff_t WOULD_BLOCK = -1;       // wait in the direction, then again
inline constexpr std::ptrdiff_t SOCKET_FAULT = -2;

std::ptrdiff_t receive_some(SocketHandle socket, char* out, std::size_t size);
// Never raises a signal when the peer has gone.
std::ptrdiff_t send_some(SocketHandle socket, const char* data, std::size_t size);

// A connection just accepted: non-blocking, and its small writes go at once.
void prepare_connection(SocketHandle socket);
// Lets the system hold as many connections not yet accepted as it allows.
void widen_listening_backlog(SocketHandle listening);
// No more writes: the peer reads the end after what was sent.
void end_writes(SocketHandle socket);
void close_socket(SocketHandle socket);

// The peer's or the connection's own address as text (an IPv4 address seen through an IPv6
// socket as IPv4) and port; an empty text and -1 when it cannot be told.
void peer_address(SocketHandle socket, std::string& ip, int& port);
void local_address(SocketHandle socket, std::string& ip, int& port);

}  // namespace zumplek
