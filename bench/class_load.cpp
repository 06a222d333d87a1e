// The class server's load generator (bench/class_server.sh runs it). It plays many pupils'
// browsers at once on loopback, each from a loopback address of its own (127.10.x.y), so that
// a limit per client meets one pupil's traffic only, as on a school network. Every mode is
// bounded in the number of pupils and in time; it prints "key value" lines.
//   bench_class_load sqlite-direct FILE SECONDS
//       commits one row per transaction straight into SQLite (WAL, synchronous=FULL), with
//       the store's own schema and row: the rate the server is compared with
//   bench_class_load file-record FILE SECONDS
//       appends one row at a time to a results file as the drill records a pass (locked,
//       whole, synced): the written system's own figure, beside the server's
//   bench_class_load results PORT JOIN CLIENTS SECONDS
//       CLIENTS at once send results back to back for SECONDS, each result another pupil's
//       from another address: the rate acknowledged
//   bench_class_load burst PORT JOIN PUPILS HOLD_SECONDS
//       PUPILS pupils load the page, then all send their result at the same moment, and keep
//       their connections for HOLD_SECONDS, as browsers do: send to acknowledgement times
//   bench_class_load idle PORT PUPILS SECONDS
//       PUPILS pupils load the page and keep their connections, sending nothing, for SECONDS
//   bench_class_load lesson PORT JOIN KEY PUPILS SECONDS ANSWERS [PROGRESS_PATH]
//       a lesson: each pupil loads the page, sends ANSWERS progress messages (to PROGRESS_PATH;
//       "auto": to the server's, if it has one) spread over SECONDS and then its result, sent again
//       until acknowledged as the page's outbox does; a dashboard watches. Then every pupil's row
//       is looked for in the lesson's CSV, and the dashboard's delay from each send to its
//       answer holding the row is given.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/results/results_file.hpp"
#include "app/results/row_format.hpp"
#include "app/server/results_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string random_pass_id() {
    unsigned char raw[16];
    for (std::size_t got = 0; got < sizeof raw;) {
        const ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : raw) {
        out += DIGITS[c >> 4];
        out += DIGITS[c & 15];
    }
    return out;
}

// The row a pupil's page sends, as the program writes it; `name` tells the pupils apart.
std::string pupil_row(const std::string& name) {
    return "2026-12-23T09:42:00," + name + ",0,00:03:00,5,30,no,,7.b\r\n";
}

std::string result_body(const std::string& pass, const std::string& join, const std::string& name) {
    return nlohmann::json{{"pass", pass}, {"join", join}, {"row", pupil_row(name)}}.dump();
}

// Pupil `i`'s own loopback address.
in_addr_t pupil_address(std::size_t i) {
    return htonl((127u << 24) | (10u << 16) | (static_cast<unsigned>(i / 250) << 8) |
                 static_cast<unsigned>(i % 250 + 1));
}

struct Answer {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

// One browser's connection to the server, over HTTP/1.1: kept between requests while the
// server keeps it, opened again when the server has closed it.
class Connection {
public:
    Connection(int port, in_addr_t source) : port_(port), source_(source) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool is_open() const { return fd_ >= 0; }

    // The answer, or nothing when the server could not be reached or did not answer within
    // `timeout_s` seconds.
    std::optional<Answer> request(const std::string& method, const std::string& path,
                                  const std::string& body = {},
                                  const std::string& extra_headers = {}, int timeout_s = 10) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool reused = fd_ >= 0;
            if (!reused && !open(timeout_s)) return std::nullopt;
            // The encodings a browser takes, as Chromium asks for them.
            std::string text = method + " " + path +
                               " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Accept-Encoding: gzip, deflate, br, zstd\r\n" +
                               extra_headers;
            if (!body.empty() || method == "POST") {
                text += "Content-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n";
            }
            text += "\r\n" + body;
            bool sent = send_all(text);
            std::optional<Answer> answer;
            bool got_any = false;
            if (sent) answer = read_answer(got_any);
            if (answer) {
                const auto c = answer->headers.find("connection");
                if (c != answer->headers.end() && c->second == "close") close();
                return answer;
            }
            close();
            // A kept connection the server had just closed: once more on a new one.
            if (!(reused && !got_any)) return std::nullopt;
        }
        return std::nullopt;
    }

private:
    bool open(int timeout_s) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        timeval limit{timeout_s, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = source_;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close();
            return false;
        }
        return true;
    }

    bool send_all(const std::string& text) {
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::send(fd_, text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::optional<Answer> read_answer(bool& got_any) {
        std::string in;
        std::size_t head_end = std::string::npos;
        char buffer[16384];
        while ((head_end = in.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            got_any = true;
            in.append(buffer, static_cast<std::size_t>(n));
        }
        Answer answer;
        const std::string head = in.substr(0, head_end);
        if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return std::nullopt;
        answer.status = std::atoi(head.c_str() + 9);
        for (std::size_t at = head.find("\r\n"); at != std::string::npos;) {
            const std::size_t end = head.find("\r\n", at + 2);
            const std::string line = head.substr(at + 2, end - at - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name) c = static_cast<char>(std::tolower(c));
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                answer.headers[name] = value;
            }
            at = end;
        }
        const auto length = answer.headers.find("content-length");
        const std::size_t want = length == answer.headers.end() ? 0 : std::stoul(length->second);
        answer.body = in.substr(head_end + 4);
        while (answer.body.size() < want) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            answer.body.append(buffer, static_cast<std::size_t>(n));
        }
        return answer;
    }

    int port_;
    in_addr_t source_;
    int fd_ = -1;
};

bool acknowledged(const std::optional<Answer>& answer) {
    return answer && answer->status == 200 &&
           answer->body.find("\"stored\":true") != std::string::npos;
}

struct Times {
    std::vector<double> ms;
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            std::printf("%s_count 0\n", what);
            return;
        }
        const auto at = [&](double q) {
            return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))];
        };
        std::printf("%s_count %zu\n%s_median_ms %.2f\n%s_p99_ms %.2f\n%s_max_ms %.2f\n", what,
                    ms.size(), what, at(0.5), what, at(0.99), what, ms.back());
    }
};

// --- Straight into SQLite ------------------------------------------------------------------

int sqlite_direct(const char* file, double seconds) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK) return 1;
    const auto exec = [&](const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", error != nullptr ? error : "?");
            std::exit(1);
        }
    };
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec(zumplek::store_schema_1("INTEGER PRIMARY KEY AUTOINCREMENT"));
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO zumplek_results (pass_id, lesson, received, date_time, name, "
                       "errors, mark, class, csv_row) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                       -1, &insert, nullptr);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long count = 0;
    while (Clock::now() < end) {
        const std::string pass = random_pass_id();
        const std::string name = "Pupil " + std::to_string(count);
        const std::string row = pupil_row(name);
        const std::string received = zumplek::local_date_time(std::time(nullptr));
        const auto text = [&](int i, const std::string& s) {
            sqlite3_bind_text(insert, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        };
        text(1, pass);
        text(2, "BENCH1");
        text(3, received);
        text(4, "2026-12-23T09:42:00");
        text(5, name);
        sqlite3_bind_int64(insert, 6, 0);
        sqlite3_bind_int64(insert, 7, 5);
        text(8, "7.b");
        text(9, row);
        // Outside a transaction the statement is its own: on disk when step() returns.
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_reset(insert);
        ++count;
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    std::printf("committed %ld\nrate %.0f\n", count, count / took);
    return 0;
}

int file_record(const char* file, double seconds) {
    Times times;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long count = 0;
    while (Clock::now() < end) {
        const std::string row = pupil_row("Pupil " + std::to_string(count));
        const auto before = Clock::now();
        if (const auto problem = zumplek::append_results_row(file, row)) {
            std::fprintf(stderr, "results file: %s\n", problem->c_str());
            return 1;
        }
        times.ms.push_back(ms_between(before, Clock::now()));
        ++count;
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("appended %ld\nrate %.0f\n", count, count / took);
    times.print("append");
    return 0;
}

// --- Over HTTP -----------------------------------------------------------------------------

int results(int port, const std::string& join, int clients, double seconds) {
    std::atomic<long> acked = 0, failed = 0;
    std::mutex times_mutex;
    Times times;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            std::vector<double> mine;
            for (long n = 0; Clock::now() < end; ++n) {
                // Each result is another pupil's, from its own address: a pupil sends one a
                // pass, far below the server's rate for one address.
                Connection connection(port, pupil_address(static_cast<std::size_t>(
                                                (c + static_cast<long>(clients) * n) % 60000)));
                const std::string body = result_body(
                    random_pass_id(), join, "Pupil " + std::to_string(c) + "-" + std::to_string(n));
                const auto sent = Clock::now();
                const auto answer = connection.request("POST", "/api/result", body);
                if (acknowledged(answer)) {
                    ++acked;
                    mine.push_back(ms_between(sent, Clock::now()));
                } else {
                    ++failed;
                }
            }
            const std::lock_guard lock(times_mutex);
            times.ms.insert(times.ms.end(), mine.begin(), mine.end());
        });
    }
    for (auto& t : threads) t.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("acknowledged %ld\nfailed %ld\nrate %.0f\n", acked.load(), failed.load(),
                acked / took);
    times.print("ack");
    return 0;
}

int burst(int port, const std::string& join, int pupils, double hold_seconds) {
    std::vector<std::unique_ptr<Connection>> connections;
    for (int i = 0; i < pupils; ++i) {
        connections.push_back(
            std::make_unique<Connection>(port, pupil_address(static_cast<std::size_t>(i))));
    }
    std::atomic<int> loaded = 0, acked = 0;
    std::vector<double> times(static_cast<std::size_t>(pupils), -1);
    std::vector<double> page_times(static_cast<std::size_t>(pupils), -1);
    std::barrier all_ready(pupils);
    std::vector<std::thread> threads;
    for (int i = 0; i < pupils; ++i) {
        threads.emplace_back([&, i] {
            Connection& c = *connections[static_cast<std::size_t>(i)];
            const auto asked = Clock::now();
            if (const auto page = c.request("GET", "/", {}, {}, 60); page && page->status == 200) {
                ++loaded;
                page_times[static_cast<std::size_t>(i)] = ms_between(asked, Clock::now());
            }
            // Each sends when all have the page, as a class finishing together.
            all_ready.arrive_and_wait();
            const auto sent = Clock::now();
            const auto answer = c.request(
                "POST", "/api/result",
                result_body(random_pass_id(), join, "Burst " + std::to_string(i)), {}, 60);
            if (acknowledged(answer)) {
                ++acked;
                times[static_cast<std::size_t>(i)] = ms_between(sent, Clock::now());
            }
        });
    }
    for (auto& t : threads) t.join();
    std::this_thread::sleep_for(std::chrono::duration<double>(hold_seconds));
    int held = 0;
    for (const auto& c : connections) held += c->is_open() ? 1 : 0;
    Times t;
    for (const double ms : times)
        if (ms >= 0) t.ms.push_back(ms);
    std::printf("pupils %d\npages %d\nacknowledged %d\nkept_connections %d\n", pupils,
                loaded.load(), acked.load(), held);
    t.print("ack");
    Times pages;
    for (const double ms : page_times)
        if (ms >= 0) pages.ms.push_back(ms);
    pages.print("page");
    return 0;
}

int idle(int port, int pupils, double seconds) {
    std::vector<std::unique_ptr<Connection>> connections;
    int loaded = 0;
    for (int i = 0; i < pupils; ++i) {
        connections.push_back(
            std::make_unique<Connection>(port, pupil_address(static_cast<std::size_t>(i))));
        const auto page = connections.back()->request("GET", "/");
        if (page && page->status == 200) ++loaded;
    }
    std::printf("pages %d\n", loaded);
    std::printf("ready\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    int held = 0;
    for (const auto& c : connections) held += c->is_open() ? 1 : 0;
    std::printf("kept_connections %d\n", held);
    return 0;
}

// --- A lesson ------------------------------------------------------------------------------

std::string session_cookie(int port, const std::string& key) {
    Connection c(port, pupil_address(60000));
    const auto opened = c.request("GET", "/tanar?kulcs=" + key);
    if (!opened) return {};
    const auto cookie = opened->headers.find("set-cookie");
    if (cookie == opened->headers.end()) return {};
    return cookie->second.substr(0, cookie->second.find(';'));
}

int lesson(int port, const std::string& join, const std::string& key, int pupils, double seconds,
           int answers, const std::string& progress) {
    const std::string cookie = session_cookie(port, key);
    if (cookie.empty()) {
        std::fprintf(stderr, "the dashboard's key was refused\n");
        return 1;
    }
    const std::string session = "Cookie: " + cookie + "\r\n";
    // "auto": the progress path the server has, when it answers there at all.
    std::string progress_path = progress;
    if (progress_path == "auto") {
        Connection probe(port, pupil_address(60003));
        const auto answer = probe.request("POST", "/api/progress", "{}");
        progress_path = answer && answer->status != 404 ? "/api/progress" : "";
    }
    std::mutex mutex;
    std::map<std::string, Clock::time_point> sent_at;   // pass id: its first send
    std::map<std::string, int> dashboard_seen;          // pass id: times the dashboard showed it
    std::map<std::string, Clock::time_point> seen_at;   // pass id: when the dashboard had it
    std::map<std::string, Clock::time_point> acked_at;  // pass id: when it was acknowledged
    Times shown, shown_after_ack;
    std::atomic<bool> lesson_over = false;
    std::atomic<long> progress_sent = 0, progress_failed = 0, retries = 0;

    // The dashboard: asks for the rows after the newest it has, as its page does.
    std::thread dashboard([&] {
        Connection c(port, pupil_address(60001));
        std::int64_t after = 0;
        while (!lesson_over) {
            const auto answer = c.request(
                "GET", "/tanar/api/eredmenyek?after=" + std::to_string(after), {}, session, 30);
            const auto now = Clock::now();
            if (!answer || answer->status != 200) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            const auto state = nlohmann::json::parse(answer->body, nullptr, false);
            if (state.is_discarded()) continue;
            after = state.value("after", after);
            const std::lock_guard lock(mutex);
            for (const auto& r : state["results"]) {
                const std::string pass = r.value("pass", "");
                if (++dashboard_seen[pass] == 1) {
                    seen_at[pass] = now;
                    const auto sent = sent_at.find(pass);
                    if (sent != sent_at.end()) shown.ms.push_back(ms_between(sent->second, now));
                }
            }
        }
    });

    std::vector<std::string> pass_ids(static_cast<std::size_t>(pupils));
    std::vector<int> acked(static_cast<std::size_t>(pupils), 0);
    std::atomic<int> pages = 0;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < pupils; ++i) {
        threads.emplace_back([&, i] {
            std::mt19937 random(static_cast<unsigned>(i) * 7919u + 1);
            Connection c(port, pupil_address(static_cast<std::size_t>(i)));
            const std::string name = "Tanuló " + std::to_string(i);
            // Pupils come in over the first tenth of the lesson.
            const double arrive = std::uniform_real_distribution<>(0, seconds / 10)(random);
            std::this_thread::sleep_until(start + std::chrono::duration<double>(arrive));
            if (const auto page = c.request("GET", "/"); page && page->status == 200) ++pages;
            // The pass's id: its progress notes and its result carry it.
            const std::string pass = random_pass_id();
            // Each finishes in the second half of the lesson, the answers spread before.
            const double finish =
                std::uniform_real_distribution<>(seconds * 0.5, seconds * 0.95)(random);
            const double step = (finish - arrive) / (answers + 1);
            for (int n = 1; n <= answers && !progress_path.empty(); ++n) {
                const double jitter = std::uniform_real_distribution<>(-0.3, 0.3)(random) * step;
                std::this_thread::sleep_until(
                    start + std::chrono::duration<double>(arrive + n * step + jitter));
                const auto answer = c.request("POST", progress_path,
                                              nlohmann::json{{"join", join},
                                                             {"pass", pass},
                                                             {"name", name},
                                                             {"question", n},
                                                             {"errors", 0}}
                                                  .dump());
                if (answer && answer->status / 100 == 2)
                    ++progress_sent;
                else
                    ++progress_failed;
            }
            std::this_thread::sleep_until(
                start + std::chrono::duration<double>(arrive + (answers + 1) * step));
            pass_ids[static_cast<std::size_t>(i)] = pass;
            {
                const std::lock_guard lock(mutex);
                sent_at[pass] = Clock::now();
            }
            const std::string body = result_body(pass, join, name);
            // Sent again, waiting longer each time, until it is acknowledged, as the outbox
            // does; bounded by the lesson's end and a minute more.
            const auto give_up = start + std::chrono::duration<double>(seconds + 60);
            for (int wait_ms = 1000; Clock::now() < give_up;
                 wait_ms = std::min(wait_ms * 2, 8000)) {
                if (acknowledged(c.request("POST", "/api/result", body))) {
                    acked[static_cast<std::size_t>(i)] = 1;
                    const std::lock_guard lock(mutex);
                    acked_at[pass] = Clock::now();
                    break;
                }
                ++retries;
                std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
            }
        });
    }
    for (auto& t : threads) t.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    // The dashboard's last answer comes with a row or after its longest wait.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    lesson_over = true;
    dashboard.join();

    // Every pupil's row in the lesson's CSV, once.
    Connection c(port, pupil_address(60002));
    const auto csv = c.request("GET", "/tanar/eredmenyek.csv", {}, session, 60);
    if (!csv || csv->status != 200) {
        std::fprintf(stderr, "the lesson's CSV could not be read\n");
        return 1;
    }
    std::map<std::string, int> rows;
    for (std::size_t at = 0; at < csv->body.size();) {
        const std::size_t end = csv->body.find("\r\n", at);
        if (end == std::string::npos) break;
        rows[csv->body.substr(at, end + 2 - at)]++;
        at = end + 2;
    }
    int lost = 0, duplicated = 0, unacknowledged = 0, dashboard_missing = 0, dashboard_twice = 0;
    for (int i = 0; i < pupils; ++i) {
        const int found = rows[pupil_row("Tanuló " + std::to_string(i))];
        if (!acked[static_cast<std::size_t>(i)]) ++unacknowledged;
        if (acked[static_cast<std::size_t>(i)] && found == 0) ++lost;
        if (found > 1) duplicated += found - 1;
        const int seen = dashboard_seen[pass_ids[static_cast<std::size_t>(i)]];
        if (acked[static_cast<std::size_t>(i)] && seen == 0) ++dashboard_missing;
        if (seen > 1) ++dashboard_twice;
    }
    std::printf(
        "pupils %d\npages %d\nseconds %.1f\nprogress_path %s\nprogress_sent %ld\n"
        "progress_failed %ld\n"
        "acknowledged %d\nunacknowledged %d\nretries %ld\nlost %d\nduplicated %d\n"
        "csv_rows %zu\ndashboard_missing %d\ndashboard_twice %d\n",
        pupils, pages.load(), took, progress_path.empty() ? "none" : progress_path.c_str(),
        progress_sent.load(), progress_failed.load(), pupils - unacknowledged, unacknowledged,
        retries.load(), lost, duplicated, rows.size() > 0 ? rows.size() - 1 : 0, dashboard_missing,
        dashboard_twice);
    shown.print("shown");
    // The dashboard often has a row before its pupil has the answer: that counts as 0.
    for (const auto& [pass, at] : acked_at) {
        const auto seen = seen_at.find(pass);
        if (seen != seen_at.end())
            shown_after_ack.ms.push_back(std::max(0.0, ms_between(at, seen->second)));
    }
    shown_after_ack.print("shown_after_ack");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    const auto usage = [] {
        std::fprintf(stderr,
                     "usage: bench_class_load sqlite-direct FILE SECONDS | file-record FILE "
                     "SECONDS | results PORT JOIN "
                     "CLIENTS SECONDS | burst PORT JOIN PUPILS HOLD | idle PORT PUPILS SECONDS "
                     "| lesson PORT JOIN KEY PUPILS SECONDS ANSWERS [PROGRESS_PATH]\n");
        return 2;
    };
    if (a.empty()) return usage();
    // Bounded: no more pupils than addresses, nor a run longer than ten minutes.
    const auto count = [](const std::string& s) { return std::clamp(std::stoi(s), 1, 5000); };
    const auto secs = [](const std::string& s) { return std::clamp(std::stod(s), 0.0, 600.0); };
    if (a[0] == "sqlite-direct" && a.size() == 3) return sqlite_direct(a[1].c_str(), secs(a[2]));
    if (a[0] == "file-record" && a.size() == 3) return file_record(a[1].c_str(), secs(a[2]));
    if (a[0] == "results" && a.size() == 5)
        return results(std::stoi(a[1]), a[2], count(a[3]), secs(a[4]));
    if (a[0] == "burst" && a.size() == 5)
        return burst(std::stoi(a[1]), a[2], count(a[3]), secs(a[4]));
    if (a[0] == "idle" && a.size() == 4) return idle(std::stoi(a[1]), count(a[2]), secs(a[3]));
    if (a[0] == "lesson" && (a.size() == 7 || a.size() == 8))
        return lesson(std::stoi(a[1]), a[2], a[3], count(a[4]), secs(a[5]), count(a[6]),
                      a.size() == 8 ? a[7] : std::string());
    return usage();
}
