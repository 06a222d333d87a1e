// The class server's HTTP, plain or over TLS: cpp-httplib reads each request, routes it and
// writes the answer, over a connection loop of the server's own that bounds what one client
// can hold. cpp-httplib's own loop gives a connection a worker thread for as long as it stays
// open, wakes every 10 ms while it idles, and lets a client that sends a byte at a time keep
// its worker; here instead:
//  - an address holds at most CONNECTIONS_PER_CLIENT connections (client_limits.hpp);
//  - a connection that waits for its next request gives its worker back at once when another
//    connection waits for one, and after IDLE_SECONDS in any case, and waits without waking;
//  - a request (its TLS handshake, head and body) must arrive within REQUEST_SECONDS of its
//    first byte, and in at most MOST_REQUEST_BYTES; a write must move within WRITE_SECONDS;
//  - at most KEEP_ALIVE_REQUESTS requests go over one connection.
// A request the handlers refuse can close its connection (close_after_answer), so that an
// unread body is never taken for the next request.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>

// cpp-httplib's header must be read with the definitions its library was built with (Debian's
// pkg-config cpp-httplib gives them: OpenSSL, zlib and brotli), which change its classes.
#include <httplib.h>

#include "app/server/client_limits.hpp"

namespace zumplek {

inline constexpr int IDLE_SECONDS = 5;
inline constexpr int REQUEST_SECONDS = 10;
inline constexpr int WRITE_SECONDS = 5;
// The longest one answer's write may take in all (the page to a slow pupil's machine).
inline constexpr int ANSWER_SECONDS = 60;
inline constexpr std::size_t MOST_REQUEST_BYTES = 64 * 1024;
inline constexpr int KEEP_ALIVE_REQUESTS = 100;
inline constexpr std::size_t WORKERS = 96;

class GuardedHttp : public httplib::Server {
public:
    // `tls`, when given, is the context every connection speaks TLS with; it must outlive
    // the server.
    GuardedHttp(ClientLimits& limits, SSL_CTX* tls);
    ~GuardedHttp() override;
    GuardedHttp(const GuardedHttp&) = delete;
    GuardedHttp& operator=(const GuardedHttp&) = delete;

    bool speaks_tls() const { return tls_ != nullptr; }

    // Ends every connection's wait for a request, then the server (its listening ends and
    // the requests being answered are finished).
    void stop_all();

    // Called from a handler: the connection closes once this request's answer is written.
    static void close_after_answer();

    // After bind_to_port: lets the system hold as many connections not yet accepted as it
    // allows (cpp-httplib listens with a backlog of 5, so a class connecting at once would see
    // connections dropped and tried again a second later).
    void widen_backlog();

private:
    bool process_and_close_socket(socket_t sock) override;

    ClientLimits& limits_;
    SSL_CTX* tls_;
    int stop_fd_;      // readable once the server stops
    int pressure_fd_;  // readable while a connection waits for a worker
};

}  // namespace zumplek
