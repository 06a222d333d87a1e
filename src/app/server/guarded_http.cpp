#include "app/server/guarded_http.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zumplek {
namespace {

using Clock = std::chrono::steady_clock;

thread_local bool closing_after_answer = false;

// How long a new connection keeps its worker for its first bytes while others wait.
constexpr std::chrono::milliseconds FIRST_GRACE(200);
// How long a connection closed after a refusal (an error answer) reads on before it closes.
constexpr std::chrono::milliseconds REFUSAL_LINGER(200);
constexpr std::chrono::milliseconds ANSWER_LINGER(1000);

void set_event(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &one, sizeof one);
}

void clear_event(int fd) {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t ignored = ::read(fd, &value, sizeof value);
}

// The worker threads. A task that finds every worker busy makes `pressure` readable until the
// queue is empty again, so that connections waiting idle give their workers up.
class Workers final : public httplib::TaskQueue {
public:
    Workers(std::size_t count, int pressure) : pressure_(pressure) {
        for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
    }
    ~Workers() override { shutdown(); }

    void enqueue(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            if (waiting_ < tasks_.size()) set_event(pressure_);
        }
        wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            ended_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ++waiting_;
                wake_.wait(lock, [&] { return ended_ || !tasks_.empty(); });
                --waiting_;
                if (tasks_.empty()) return;  // ended, with nothing left to do
                task = std::move(tasks_.front());
                tasks_.pop_front();
                if (tasks_.size() <= waiting_) clear_event(pressure_);
            }
            task();
        }
    }

    int pressure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::size_t waiting_ = 0;
    bool ended_ = false;
    std::vector<std::thread> threads_;
};

// An address as text; an IPv4 address seen through an IPv6 socket is written as IPv4.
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
            if (::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, sizeof text) != nullptr)
                ip = text;
        } else if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) != nullptr) {
            ip = text;
        }
        port = ntohs(in6->sin6_port);
    }
}

// A short answer of its status line alone, after which the connection closes.
std::string plain_answer(std::string_view status) {
    std::string answer = "HTTP/1.1 ";
    answer += status;
    answer +=
        "\r\nContent-Length: 0\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n\r\n";
    return answer;
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 24 * 3600 * 1000));
}

// One client's connection as cpp-httplib reads and writes it: non-blocking underneath, every
// wait bounded by the request's deadline.
class Connection final : public httplib::Stream {
public:
    Connection(int fd, SSL* ssl, int stop_fd, int pressure_fd)
        : fd_(fd), ssl_(ssl), stop_fd_(stop_fd), pressure_fd_(pressure_fd) {}

    // Waits for the first byte of the next request: false when none comes within `idle`, when
    // the server stops, or when another connection waits for this one's worker (after
    // `grace`, the time a new connection's first request may take to follow it).
    bool await_request(std::chrono::seconds idle, std::chrono::milliseconds grace) {
        if (has_input()) return true;
        const auto now = Clock::now();
        const auto deadline = now + idle;
        const auto yield_from = now + grace;
        for (;;) {
            const bool yielding = Clock::now() >= yield_from;
            pollfd fds[3] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}, {pressure_fd_, POLLIN, 0}};
            const int n =
                ::poll(fds, yielding ? 3 : 2, milliseconds_until(yielding ? deadline : yield_from));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || fds[1].revents != 0) return false;
            if (fds[0].revents != 0) return true;
            if (yielding && (n > 0 || Clock::now() >= deadline)) return false;
        }
    }

    // A new request begins: its deadline, its byte budget and its answer's status are new.
    void begin_request() {
        deadline_ = Clock::now() + std::chrono::seconds(REQUEST_SECONDS);
        spent_ = 0;
        status_ = 0;
        dropping_ = false;
        timed_out_ = false;
        over_budget_ = false;
        closing_after_answer = false;
    }

    // The TLS handshake, within a request's time.
    bool handshake() {
        for (;;) {
            const int done = SSL_accept(ssl_);
            if (done == 1) return true;
            if (!wait_for(SSL_get_error(ssl_, done))) return false;
        }
    }

    bool is_readable() const override { return has_input() || wait(POLLIN, deadline_); }

    bool is_writable() const override {
        return wait(POLLOUT, std::min(deadline_for_write(),
                                      Clock::now() + std::chrono::seconds(WRITE_SECONDS)));
    }

    ssize_t read(char* out, std::size_t size) override {
        if (at_ == end_ && !fill()) return eof_ ? 0 : -1;
        const std::size_t n = std::min(size, end_ - at_);
        std::memcpy(out, buffer_ + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* data, std::size_t size) override {
        if (status_ == 0) {
            status_ = status_of(std::string_view(data, size));
            // A head cut off by its deadline or its bytes reads as a bad request to
            // cpp-httplib; the client is told which bound it met, and what the library
            // writes is dropped.
            if ((timed_out_ || over_budget_) && status_ == 400) {
                status_ = timed_out_ ? 408 : 431;
                dropping_ = true;
                const std::string answer = plain_answer(
                    timed_out_ ? "408 Request Timeout" : "431 Request Header Fields Too Large");
                if (send_all(answer.data(), answer.size()) < 0) return -1;
            }
        }
        if (dropping_) return static_cast<ssize_t>(size);
        return send_all(data, size);
    }

    ssize_t send_all(const char* data, std::size_t size) {
        const auto whole = deadline_for_write();
        std::size_t sent = 0;
        while (sent < size) {
            const std::size_t part = size - sent;
            ssize_t n = 0;
            int wait_reason = 0;
            if (ssl_ != nullptr) {
                n = SSL_write(ssl_, data + sent,
                              static_cast<int>(std::min<std::size_t>(part, 1 << 30)));
                if (n <= 0) wait_reason = SSL_get_error(ssl_, static_cast<int>(n));
            } else {
                n = ::send(fd_, data + sent, part, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    wait_reason = SSL_ERROR_WANT_WRITE;
                } else if (n < 0) {
                    return -1;
                }
            }
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            const auto moved_by =
                std::min(whole, Clock::now() + std::chrono::seconds(WRITE_SECONDS));
            if (!wait_for(wait_reason, moved_by)) return -1;
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ip.clear();
            port = -1;
            return;
        }
        address_text(address, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ip.clear();
            port = -1;
            return;
        }
        address_text(address, ip, port);
    }

    socket_t socket() const override { return fd_; }

    // What the last request came to: the status of its answer (0: none was written), and
    // whether it ran out of time or of bytes.
    int answered_status() const { return status_; }
    bool timed_out() const { return timed_out_; }
    bool over_budget() const { return over_budget_; }
    bool any_input_this_request() const { return spent_ > 0; }

    // Reads and drops what the client still sends, up to `time` and a bound, so that closing
    // does not reset the connection before the client has read its answer.
    void drain(std::chrono::milliseconds time) {
        const auto until = Clock::now() + time;
        char sink[4096];
        std::size_t dropped = 0;
        while (dropped < 4 * MOST_REQUEST_BYTES) {
            const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
            if (n > 0) {
                dropped += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) return;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return;
            if (!wait(POLLIN, until)) return;
        }
    }

private:
    bool has_input() const { return at_ < end_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0); }

    Clock::time_point deadline_for_write() const {
        return Clock::now() + std::chrono::seconds(ANSWER_SECONDS);
    }

    // Waits for `events` on the connection until `until`.
    bool wait(short events, Clock::time_point until) const {
        pollfd fd{fd_, events, 0};
        for (;;) {
            const int n = ::poll(&fd, 1, milliseconds_until(until));
            if (n < 0 && errno == EINTR) continue;
            return n > 0 && (fd.revents & (events | POLLHUP | POLLERR)) != 0;
        }
    }

    // Waits for what an OpenSSL call (or a plain socket, given as WANT_READ or WANT_WRITE)
    // asked for; a wait that runs out at the request's deadline marks it as timed out.
    bool wait_for(int reason, Clock::time_point until) {
        const short events = reason == SSL_ERROR_WANT_READ    ? POLLIN
                             : reason == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                              : 0;
        if (events == 0) return false;
        if (wait(events, until)) return true;
        if (Clock::now() >= deadline_) timed_out_ = true;
        return false;
    }
    bool wait_for(int reason) { return wait_for(reason, deadline_); }

    // Reads more of the request into the buffer; false at its end, on a fault, when its time
    // is up or its bytes are spent.
    bool fill() {
        at_ = end_ = 0;
        if (spent_ >= MOST_REQUEST_BYTES) {
            over_budget_ = true;
            return false;
        }
        const std::size_t room = std::min(sizeof buffer_, MOST_REQUEST_BYTES - spent_);
        for (;;) {
            ssize_t n = 0;
            int wait_reason = 0;
            if (ssl_ != nullptr) {
                n = SSL_read(ssl_, buffer_, static_cast<int>(room));
                if (n <= 0) {
                    wait_reason = SSL_get_error(ssl_, static_cast<int>(n));
                    if (wait_reason == SSL_ERROR_ZERO_RETURN) {
                        eof_ = true;
                        return false;
                    }
                }
            } else {
                n = ::recv(fd_, buffer_, room, 0);
                if (n == 0) {
                    eof_ = true;
                    return false;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    wait_reason = SSL_ERROR_WANT_READ;
                } else if (n < 0) {
                    return false;
                }
            }
            if (n > 0) {
                end_ = static_cast<std::size_t>(n);
                spent_ += end_;
                return true;
            }
            if (!wait_for(wait_reason)) return false;
        }
    }

    // The status code of an answer's first bytes ("HTTP/1.1 200 OK..."), or 0.
    static int status_of(std::string_view head) {
        if (head.size() < 12 || !head.starts_with("HTTP/1.")) return 0;
        int status = 0;
        for (std::size_t i = 9; i < 12; ++i) {
            if (head[i] < '0' || head[i] > '9') return 0;
            status = status * 10 + (head[i] - '0');
        }
        return status;
    }

    int fd_;
    SSL* ssl_;
    int stop_fd_;
    int pressure_fd_;
    char buffer_[4096];
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::size_t spent_ = 0;
    bool eof_ = false;
    Clock::time_point deadline_ = Clock::now() + std::chrono::seconds(REQUEST_SECONDS);
    int status_ = 0;
    bool dropping_ = false;  // the answer being written is not sent (a 408 went instead)
    bool timed_out_ = false;
    bool over_budget_ = false;
};

// A short answer written without cpp-httplib, for a request that never reached it.
void write_plain_answer(Connection& connection, std::string_view status) {
    const std::string answer = plain_answer(status);
    connection.write(answer.data(), answer.size());
}

}  // namespace

GuardedHttp::GuardedHttp(ClientLimits& limits, SSL_CTX* tls)
    : limits_(limits),
      tls_(tls),
      stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      pressure_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (stop_fd_ < 0 || pressure_fd_ < 0) throw std::runtime_error(std::strerror(errno));
    new_task_queue = [this] { return new Workers(WORKERS, pressure_fd_); };
    // What the answers' Keep-Alive header tells the clients.
    set_keep_alive_timeout(IDLE_SECONDS);
    set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
}

GuardedHttp::~GuardedHttp() {
    ::close(stop_fd_);
    ::close(pressure_fd_);
}

void GuardedHttp::stop_all() {
    set_event(stop_fd_);
    stop();
}

void GuardedHttp::widen_backlog() {
    const socket_t listening = svr_sock_;
    if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
}

void GuardedHttp::close_after_answer() {
    closing_after_answer = true;
}

bool GuardedHttp::process_and_close_socket(socket_t sock) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    std::string address;
    int port = 0;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        address_text(peer, address, port);
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    const int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
        ssl = SSL_new(tls_);
        if (ssl == nullptr || SSL_set_fd(ssl, sock) != 1) {
            SSL_free(ssl);
            ::close(sock);
            return false;
        }
        SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    Connection connection(sock, ssl, stop_fd_, pressure_fd_);
    const bool admitted = limits_.open_connection(address, Clock::now());
    // How long a closing connection reads on, so that the client reads its answer before the
    // close resets the connection.
    std::chrono::milliseconds linger(0);
    if (!admitted) {
        // Too many connections from one address: refused at once, in the clear only.
        connection.begin_request();
        if (ssl == nullptr) {
            write_plain_answer(connection, "503 Service Unavailable");
            linger = REFUSAL_LINGER;
        }
    } else {
        bool open = true;
        if (ssl != nullptr) {
            open = connection.await_request(std::chrono::seconds(IDLE_SECONDS), FIRST_GRACE);
            if (open) {
                connection.begin_request();
                open = connection.handshake();
            }
        }
        for (int left = KEEP_ALIVE_REQUESTS; open && left > 0; --left) {
            const bool first = left == KEEP_ALIVE_REQUESTS && ssl == nullptr;
            if (!connection.await_request(std::chrono::seconds(IDLE_SECONDS),
                                          first ? FIRST_GRACE : std::chrono::milliseconds(0))) {
                break;
            }
            connection.begin_request();
            bool closed = false;
            const bool answered =
                process_request(connection, left == 1, closed, [](httplib::Request&) {});
            const int status = connection.answered_status();
            if (status == 0 && connection.any_input_this_request()) {
                // cpp-httplib gave up on the request without an answer.
                if (connection.timed_out()) {
                    write_plain_answer(connection, "408 Request Timeout");
                } else if (connection.over_budget()) {
                    write_plain_answer(connection, "431 Request Header Fields Too Large");
                }
                linger = ANSWER_LINGER;
                break;
            }
            if (!answered || closed || closing_after_answer || connection.timed_out() ||
                connection.over_budget()) {
                if (status >= 400) linger = ANSWER_LINGER;
                break;
            }
        }
    }
    if (ssl != nullptr) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ERR_clear_error();
    }
    ::shutdown(sock, SHUT_WR);
    connection.drain(linger);
    ::close(sock);
    if (admitted) limits_.close_connection(address);
    closing_after_answer = false;
    return true;
}

}  // namespace zumplek
