#include "app/server/guarded_http.hpp"

#include <openssl/err.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/server/connection_system.hpp"

namespace zumplek {
namespace {

using Clock = std::chrono::steady_clock;

thread_local bool closing_after_answer = false;

// How long a new connection keeps its worker for its first bytes while others wait.
constexpr std::chrono::milliseconds FIRST_GRACE(200);
// How long a connection closed after a refusal (an error answer) reads on before it closes.
constexpr std::chrono::milliseconds REFUSAL_LINGER(200);
constexpr std::chrono::milliseconds ANSWER_LINGER(1000);

// The worker threads. A task that finds every worker busy makes `pressure` readable until the
// queue is empty again, so that connections waiting idle give their workers up.
class Workers final : public httplib::TaskQueue {
public:
    Workers(std::size_t count, WakeUp& pressure) : pressure_(pressure) {
        for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
    }
    ~Workers() override { shutdown(); }

    void enqueue(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            if (waiting_ < tasks_.size()) pressure_.set();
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
                if (tasks_.size() <= waiting_) pressure_.clear();
            }
            task();
        }
    }

    WakeUp& pressure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::size_t waiting_ = 0;
    bool ended_ = false;
    std::vector<std::thread> threads_;
};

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
    Connection(SocketHandle socket, SSL* ssl, const WakeUp& stop, const WakeUp& pressure)
        : socket_(socket), ssl_(ssl), stop_(stop), pressure_(pressure) {}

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
            const int time = milliseconds_until(yielding ? deadline : yield_from);
            const Readiness seen =
                yielding ? wait_ready(socket_, Direction::in, {&stop_, &pressure_}, time)
                         : wait_ready(socket_, Direction::in, {&stop_}, time);
            if (seen.failed || seen.woken[0]) return false;
            if (seen.socket) return true;
            if (yielding && (seen.woken[1] || Clock::now() >= deadline)) return false;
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

    bool is_readable() const override { return has_input() || wait(Direction::in, deadline_); }

    bool is_writable() const override {
        return wait(Direction::out, std::min(deadline_for_write(),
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
                n = send_some(socket_, data + sent, part);
                if (n == WOULD_BLOCK) {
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
        peer_address(socket_, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        local_address(socket_, ip, port);
    }

    socket_t socket() const override { return static_cast<socket_t>(socket_); }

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
            const std::ptrdiff_t n = receive_some(socket_, sink, sizeof sink);
            if (n > 0) {
                dropped += static_cast<std::size_t>(n);
                continue;
            }
            if (n != WOULD_BLOCK) return;
            if (!wait(Direction::in, until)) return;
        }
    }

private:
    bool has_input() const { return at_ < end_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0); }

    Clock::time_point deadline_for_write() const {
        return Clock::now() + std::chrono::seconds(ANSWER_SECONDS);
    }

    // Waits for the connection to be ready in `direction` until `until`.
    bool wait(Direction direction, Clock::time_point until) const {
        const Readiness seen = wait_ready(socket_, direction, {}, milliseconds_until(until));
        return !seen.failed && seen.socket;
    }

    // Waits for what an OpenSSL call (or a plain socket, given as WANT_READ or WANT_WRITE)
    // asked for; a wait that runs out at the request's deadline marks it as timed out.
    bool wait_for(int reason, Clock::time_point until) {
        if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) return false;
        if (wait(reason == SSL_ERROR_WANT_READ ? Direction::in : Direction::out, until)) {
            return true;
        }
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
                n = receive_some(socket_, buffer_, room);
                if (n == CONNECTION_CLOSED) {
                    eof_ = true;
                    return false;
                }
                if (n == WOULD_BLOCK) {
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

    SocketHandle socket_;
    SSL* ssl_;
    const WakeUp& stop_;
    const WakeUp& pressure_;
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
      stop_(std::make_unique<WakeUp>()),
      pressure_(std::make_unique<WakeUp>()) {
    new_task_queue = [this] { return new Workers(WORKERS, *pressure_); };
    // What the answers' Keep-Alive header tells the clients.
    set_keep_alive_timeout(IDLE_SECONDS);
    set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
}

GuardedHttp::~GuardedHttp() = default;

void GuardedHttp::stop_all() {
    stop_->set();
    stop();
}

void GuardedHttp::widen_backlog() {
    const socket_t listening = svr_sock_;
    if (listening != INVALID_SOCKET) widen_listening_backlog(static_cast<SocketHandle>(listening));
}

void GuardedHttp::close_after_answer() {
    closing_after_answer = true;
}

bool GuardedHttp::process_and_close_socket(socket_t sock) {
    const auto socket = static_cast<SocketHandle>(sock);
    std::string address;
    int port = 0;
    peer_address(socket, address, port);
    prepare_connection(socket);
    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
        ssl = SSL_new(tls_);
        // OpenSSL takes a Windows SOCKET as an int too.
        if (ssl == nullptr || SSL_set_fd(ssl, static_cast<int>(socket)) != 1) {
            SSL_free(ssl);
            close_socket(socket);
            return false;
        }
        SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    Connection connection(socket, ssl, *stop_, *pressure_);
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
    end_writes(socket);
    connection.drain(linger);
    close_socket(socket);
    if (admitted) limits_.close_connection(address);
    closing_after_answer = false;
    return true;
}

}  // namespace zumplek
