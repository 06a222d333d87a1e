#include "app/server/class_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <pthread.h>
#include <qrencode.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/report/report_page.hpp"
#include "app/report/results_report.hpp"
#include "app/results/row_format.hpp"
#include "app/server/client_limits.hpp"
#include "app/server/dashboard_page.hpp"
#include "app/server/guarded_http.hpp"
#include "app/server/postgres_store.hpp"
#include "app/server/progress_board.hpp"
#include "app/server/received_row.hpp"
#include "app/server/results_store.hpp"
#include "app/server/served_page.hpp"
#include "app/server/tls_context.hpp"
#include "app/settings/word_hash.hpp"
#include "text/text.hpp"
#include "text/translation.hpp"

namespace zumplek {
namespace {

// Join codes leave out the letters and digits that are easily mistaken for each other.
constexpr std::string_view JOIN_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t JOIN_LENGTH = 6;
// How long a dashboard's request for newer results is held when nothing arrives.
constexpr auto LONGEST_HOLD = std::chrono::seconds(20);
constexpr std::size_t MOST_SESSIONS = 16;
constexpr std::string_view SESSION_COOKIE = "zumplek_tanar";

// A random text of `bytes` bytes as hex digits.
std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    for (std::size_t got = 0; got < bytes;) {
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const char c : raw) {
        out += DIGITS[static_cast<unsigned char>(c) >> 4];
        out += DIGITS[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Compares without leaving in the time it takes how much of `given` was right.
bool same_secret(std::string_view given, std::string_view secret) {
    if (given.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return difference == 0;
}

std::string cookie_value(const httplib::Request& request, std::string_view name) {
    const std::string cookies = request.get_header_value("Cookie");
    std::string_view rest = cookies;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view one = rest.substr(0, end);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        if (one.size() > name.size() && one.substr(0, name.size()) == name &&
            one[name.size()] == '=') {
            return std::string(one.substr(name.size() + 1));
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

std::string random_join_code() {
    std::string code;
    while (code.size() < JOIN_LENGTH) {
        unsigned char byte = 0;
        if (::getrandom(&byte, 1, 0) != 1) continue;
        if (byte >= 256 - 256 % JOIN_ALPHABET.size()) continue;  // no bias toward early letters
        code += JOIN_ALPHABET[byte % JOIN_ALPHABET.size()];
    }
    return code;
}

// The addresses pupils can reach: every IPv4 address of the machine's interfaces that are up
// when the server listens on all of them (the loopback one only when there is no other), else
// the one it listens on.
std::vector<std::string> reachable_hosts(const std::string& host) {
    if (host != "0.0.0.0" && host != "::") {
        return {host.find(':') != std::string::npos ? "[" + host + "]" : host};
    }
    std::vector<std::string> hosts;
    std::vector<std::string> loopback;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
            if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
            if ((a->ifa_flags & IFF_UP) == 0) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
            ((a->ifa_flags & IFF_LOOPBACK) != 0 ? loopback : hosts).emplace_back(text);
        }
        ::freeifaddrs(list);
    }
    return hosts.empty() ? (loopback.empty() ? std::vector<std::string>{"127.0.0.1"} : loopback)
                         : hosts;
}

// The page as sent: as it is, and compressed once for every browser that takes gzip.
struct PageBytes {
    std::string plain;
    std::string gzip;  // empty when it could not be compressed
};

// `text` in the gzip format, at the best compression; empty on failure.
std::string gzipped(std::string_view text) {
    z_stream stream{};
    constexpr int GZIP_WINDOW = 15 + 16;  // the largest window, with gzip's header
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, GZIP_WINDOW, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return done == Z_STREAM_END ? out : std::string();
}

// Whether the request's Accept-Encoding takes gzip (and does not refuse it with q=0).
bool accepts_gzip(const httplib::Request& request) {
    const std::string accepted = request.get_header_value("Accept-Encoding");
    std::string_view rest = accepted;
    while (!rest.empty()) {
        const std::size_t end = rest.find(',');
        std::string_view one = rest.substr(0, end);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        const std::size_t semicolon = one.find(';');
        std::string_view coding = one.substr(0, semicolon);
        while (!coding.empty() && coding.back() == ' ') coding.remove_suffix(1);
        if (coding == "gzip") {
            const std::size_t q = one.find("q=", semicolon);
            return semicolon == std::string_view::npos || q == std::string_view::npos ||
                   std::strtod(std::string(one.substr(q + 2)).c_str(), nullptr) > 0;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// Sets the answer's body, to go out as it is. The library compresses a body set with
// set_content() again for each request that takes brotli or gzip, as every browser's does:
// its brotli at the best quality takes most of a second for the page and megabytes for even a
// small answer. A body from a provider of a known length is left alone.
void set_body(httplib::Response& response, std::string text, const char* type) {
    auto body = std::make_shared<const std::string>(std::move(text));
    response.body.clear();
    response.headers.erase("Content-Type");
    response.set_content_provider(
        body->size(), type,
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, std::min(length, body->size() - offset));
        });
}

void answer_json(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    set_body(response, body.dump(), "application/json");
}

// Headers every answer carries.
void set_safe_headers(httplib::Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Frame-Options", "DENY");
}

// What a request costs its client: results, the dashboard's key and the page's other posts
// have rates of their own.
RequestKind kind_of(const httplib::Request& request) {
    if (request.path == "/tanar" && (request.method == "POST" || request.has_param("kulcs"))) {
        return RequestKind::key_attempt;
    }
    if (request.method == "POST" && request.path == "/api/result") return RequestKind::result;
    if (request.method == "POST" && request.path.starts_with("/api/")) return RequestKind::message;
    return RequestKind::any;
}

class Server {
public:
    Server(const ServerSetup& setup, std::string page, SSL_CTX* tls, std::ostream& err)
        : store_(setup.database
                     ? std::unique_ptr<Store>(std::make_unique<PostgresStore>(*setup.database))
                     : std::unique_ptr<Store>(std::make_unique<ResultsStore>(setup.store_file))),
          page_template_(std::move(page)),
          key_hash_(setup.settings.dashboard_key_hash),
          err_(err),
          http_(limits_, tls) {
        settings_lines_ = page_settings(setup.settings);
        settings_ = setup.settings;
        shared_ = setup.database.has_value();
        join_code_ = store_->current_lesson(random_join_code);
        const auto stored = store_->results();
        newest_ = stored.empty() ? 0 : stored.back().sequence;
        rebuild_page();
        http_.set_payload_max_length(MAX_REQUEST_BYTES);
        // SO_REUSEADDR only: a second server may not share the port (SO_REUSEPORT would let it).
        http_.set_socket_options([](socket_t socket) {
            const int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // The connections' own bounds are guarded_http.hpp's.
        http_.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                set_safe_headers(response);
                const RequestKind kind = kind_of(request);
                const auto now = ClientLimits::Clock::now();
                if (limits_.take(request.remote_addr, kind, now)) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                // Its body, if it has one, is never read: the connection ends with the answer.
                response.set_header("Retry-After", std::to_string(limits_.seconds_until_free(
                                                       request.remote_addr, kind, now)));
                answer_json(response, 429, {{"error", "rate"}});
                response.set_header("Connection", "close");
                GuardedHttp::close_after_answer();
                return httplib::Server::HandlerResponse::Handled;
            });
        http_.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
            std::shared_ptr<const PageBytes> sent;
            {
                std::lock_guard lock(page_mutex_);
                sent = page_;
            }
            const bool gzip = !sent->gzip.empty() && accepts_gzip(request);
            // The bytes live as long as `sent`, which the provider holds.
            const std::string* body = gzip ? &sent->gzip : &sent->plain;
            response.set_header("Cache-Control", "no-store");
            response.set_header("Vary", "Accept-Encoding");
            if (gzip) response.set_header("Content-Encoding", "gzip");
            // A provider of a known length is sent as it is: the library compresses a body
            // itself, for every request again (its brotli takes most of a second a page).
            response.set_content_provider(
                body->size(), "text/html; charset=utf-8",
                [sent, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(body->data() + offset,
                                      std::min(length, body->size() - offset));
                });
        });
        http_.Post("/api/result",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       take_result(request, response);
                   });
        http_.Post("/api/progress",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       take_progress(request, response);
                   });
        http_.Get("/tanar", [this](const httplib::Request& request, httplib::Response& response) {
            dashboard(request, response);
        });
        // The key typed into the locked page's form.
        http_.Post("/tanar", [this](const httplib::Request& request, httplib::Response& response) {
            dashboard(request, response);
        });
        http_.Get("/tanar/tanar.js", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Security-Policy", std::string(DASHBOARD_POLICY));
            set_body(response, std::string(dashboard_script()), "text/javascript; charset=utf-8");
        });
        http_.Get("/tanar/stilus.css", [](const httplib::Request&, httplib::Response& response) {
            set_body(response, dashboard_style(), "text/css; charset=utf-8");
        });
        http_.Get("/tanar/jelentes",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!session_of(request))
                          return answer_json(response, 403, {{"error", "key"}});
                      report_page(response);
                  });
        http_.Get("/tanar/api/eredmenyek",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!session_of(request))
                          return answer_json(response, 403, {{"error", "key"}});
                      newer_results(request, response);
                  });
        http_.Get("/tanar/eredmenyek.csv",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!session_of(request))
                          return answer_json(response, 403, {{"error", "key"}});
                      std::string csv(RESULTS_HEADER);
                      for (const StoredResult& r : store_->results(lesson())) csv += r.csv;
                      response.set_header("Cache-Control", "no-store");
                      response.set_header("Content-Disposition",
                                          "attachment; filename=\"zumplek-" + lesson() + ".csv\"");
                      set_body(response, csv, "text/csv; charset=utf-8");
                  });
        http_.Post("/tanar/api/ora-vege",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       const auto csrf = session_of(request);
                       if (!csrf || !same_secret(request.get_header_value("X-CSRF-Token"), *csrf)) {
                           return answer_json(response, 403, {{"error", "csrf"}});
                       }
                       end_lesson();
                       answer_json(response, 200, {{"join", lesson()}});
                   });
        http_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            if (response.body.empty() && response.content_length_ == 0) {
                answer_json(response, response.status, {{"error", response.status}});
            }
        });
    }

    std::string join_code() const { return lesson(); }
    // Where the pupils open the page, as the dashboard shows it; set before the server listens.
    void set_address(const std::string& address) {
        address_ = address;
        address_qr_ = svg_qr_code(address);
    }
    // The key printed for the teacher, or nothing when the settings fix one as a hash.
    std::optional<std::string> dashboard_key() const {
        if (key_hash_) return std::nullopt;
        return key_;
    }
    GuardedHttp& http() { return http_; }

    // Lets every held request go, before the server stops.
    void stop() {
        {
            std::lock_guard lock(wake_mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        http_.stop_all();
    }

private:
    std::string lesson() const {
        std::lock_guard lock(page_mutex_);
        return join_code_;
    }

    void rebuild_page() {
        std::lock_guard lock(page_mutex_);
        auto page = std::make_shared<PageBytes>();
        page->plain = *served_page(page_template_, settings_lines_, join_code_);
        page->gzip = gzipped(page->plain);
        page_ = std::move(page);
    }

    void end_lesson() {
        const std::string next = store_->end_lesson(lesson(), random_join_code);
        {
            std::lock_guard lock(page_mutex_);
            join_code_ = next;
        }
        rebuild_page();
        {
            std::lock_guard lock(wake_mutex_);
            board_.clear();
        }
        wake_.notify_all();
    }

    // Whether `given` is the dashboard's key. A fixed key's hash is checked by one request at
    // a time, so that many tries at once cannot take the machine's memory.
    bool is_the_key(const std::string& given) {
        if (!key_hash_) return same_secret(given, key_);
        if (given.empty() || given.size() > 256) return false;
        std::lock_guard lock(key_check_mutex_);
        return secret_matches_hash(given, *key_hash_);
    }

    // The CSRF token of the request's session, or nothing when it has none.
    std::optional<std::string> session_of(const httplib::Request& request) {
        const std::string id = cookie_value(request, SESSION_COOKIE);
        if (id.empty()) return std::nullopt;
        std::lock_guard lock(sessions_mutex_);
        for (const auto& [session, csrf] : sessions_) {
            if (same_secret(id, session)) return csrf;
        }
        return std::nullopt;
    }

    void dashboard(const httplib::Request& request, httplib::Response& response) {
        response.set_header("Content-Security-Policy", std::string(DASHBOARD_POLICY));
        response.set_header("Cache-Control", "no-store");
        if (request.has_param("kulcs")) {
            if (!is_the_key(request.get_param_value("kulcs"))) {
                response.status = 403;
                set_body(response, std::string(dashboard_locked_page()),
                         "text/html; charset=utf-8");
                return;
            }
            const std::string session = random_hex(32);
            {
                std::lock_guard lock(sessions_mutex_);
                if (sessions_.size() >= MOST_SESSIONS) sessions_.erase(sessions_.begin());
                sessions_.emplace_back(session, random_hex(32));
            }
            // The key leaves the address bar (and the browser's history) at once.
            response.set_header("Set-Cookie", std::string(SESSION_COOKIE) + "=" + session +
                                                  "; Path=/tanar; HttpOnly; SameSite=Strict" +
                                                  (http_.speaks_tls() ? "; Secure" : ""));
            response.set_redirect("/tanar", 303);
            return;
        }
        const auto csrf = session_of(request);
        if (!csrf) {
            response.status = 403;
            set_body(response, std::string(dashboard_locked_page()), "text/html; charset=utf-8");
            return;
        }
        set_body(response, dashboard_page({*csrf, address_, address_qr_}),
                 "text/html; charset=utf-8");
    }

    // The lesson's results stored after `after` and where its pupils stand, answered as soon
    // as there are newer results or progress than the dashboard has (`progress`, the board's
    // version it saw), or the lesson changes; else after LONGEST_HOLD with none.
    void newer_results(const httplib::Request& request, httplib::Response& response) {
        std::int64_t after = 0;
        std::optional<std::int64_t> seen_progress;  // without it, progress wakes nothing
        try {
            after = request.has_param("after") ? std::stoll(request.get_param_value("after")) : 0;
            if (request.has_param("progress")) {
                seen_progress = std::stoll(request.get_param_value("progress"));
            }
        } catch (const std::exception&) {
            return answer_json(response, 400, {{"error", "after"}});
        }
        const std::string asked_lesson = lesson();
        {
            // A store shared with other servers gets rows this one is not told of: it is
            // looked at once a second while a dashboard waits.
            const auto give_up = std::chrono::steady_clock::now() + LONGEST_HOLD;
            std::unique_lock lock(wake_mutex_);
            const auto ready = [&] {
                return stopping_ || newest_ > after || lesson() != asked_lesson ||
                       (seen_progress &&
                        static_cast<std::int64_t>(board_.version()) != *seen_progress);
            };
            while (!ready() && std::chrono::steady_clock::now() < give_up) {
                if (!shared_) {
                    wake_.wait_until(lock, give_up, ready);
                    break;
                }
                if (wake_.wait_for(lock, std::chrono::seconds(1), ready)) break;
                lock.unlock();
                bool newer = false;
                try {
                    newer = !store_->results(asked_lesson, after).empty();
                } catch (const StoreError&) {
                }
                lock.lock();
                if (newer) break;
            }
        }
        const std::string code = lesson();
        nlohmann::json results = nlohmann::json::array();
        std::int64_t last = code == asked_lesson ? after : 0;
        try {
            for (const StoredResult& r : store_->results(code, code == asked_lesson ? after : 0)) {
                const auto row = checked_row(r.csv);
                if (!std::holds_alternative<ReceivedRow>(row)) continue;
                const auto& cells = std::get<ReceivedRow>(row);
                results.push_back({{"pass", r.pass_id},
                                   {"date_time", cells.date_time},
                                   {"name", cells.name},
                                   {"errors", cells.errors},
                                   {"time", cells.time},
                                   {"mark", cells.mark},
                                   {"class", cells.class_name}});
                last = r.sequence;
            }
        } catch (const StoreError& error) {
            log(error.what());
            return answer_json(response, 503, {{"error", "store"}});
        }
        nlohmann::json answer = {{"join", code}, {"after", last}, {"results", results}};
        {
            std::lock_guard lock(wake_mutex_);
            const auto now = Clock::now();
            nlohmann::json pupils = nlohmann::json::array();
            for (const PassOnBoard& p : board_.passes()) {
                pupils.push_back(
                    {{"pass", p.pass},
                     {"name", p.name},
                     {"question", p.question},
                     {"errors", p.errors},
                     {"quiet_ms",
                      std::chrono::duration_cast<std::chrono::milliseconds>(now - p.last_heard)
                          .count()}});
            }
            answer["pupils"] = std::move(pupils);
            answer["progress"] = board_.version();
        }
        // The summary changes only with the results.
        if (last != after || after == 0) {
            try {
                answer["summary"] = lesson_summary(code);
            } catch (const StoreError& error) {
                log(error.what());
            }
        }
        answer_json(response, 200, answer);
    }

    // The passes of the lesson, as a report counts them.
    ReportBook lesson_book(const std::string& code) {
        const std::vector<StoredResult> stored = store_->results(code);
        std::vector<std::string_view> rows;
        rows.reserve(stored.size());
        for (const StoredResult& r : stored) rows.emplace_back(r.csv);
        return book_of_rows(rows);
    }

    // The report page's marks chart and the elements most often answered wrong.
    std::string lesson_summary(const std::string& code) {
        const ReportBook book = lesson_book(code);
        std::string summary;
        PageText out([&](std::string_view piece) { summary += piece; });
        out << "<div>\n";
        write_marks(book.all, out);
        out << "</div>\n";
        write_elements(book.all, book.all.most_wrong(TOP_SYMBOLS), out);
        out.flush();
        return summary;
    }

    // The printable report of the lesson: the page --html writes.
    void report_page(httplib::Response& response) {
        const std::string code = lesson();
        std::ostringstream page;
        try {
            ReportRequest request;
            request.results_files = {"zumplek-" + code + ".csv"};
            write_report_page(lesson_book(code), request, page);
        } catch (const StoreError& error) {
            log(error.what());
            return answer_json(response, 503, {{"error", "store"}});
        }
        response.set_header("Content-Security-Policy", report_policy());
        response.set_header("Cache-Control", "no-store");
        set_body(response, page.str(), "text/html; charset=utf-8");
    }

    // Whether `name` is one of the teacher's words written plain in the settings: the teacher
    // typed it as a name, and it goes no further. (A hashed word is not checked: that takes
    // a costly hash at every note.)
    bool is_plain_word(const std::string& name) const {
        Text line;
        if (!text_from_utf8(name, line)) return false;
        const auto& words = settings_.words;
        const auto plain = [&](const WordCheck& w) { return !w.is_hashed() && w.matches(line); };
        return plain(words.restart) || plain(words.quit) ||
               (words.void_word && plain(*words.void_word));
    }

    // A pupil's page tells where the pass stands: kept in memory only, for the dashboard.
    void take_progress(const httplib::Request& request, httplib::Response& response) {
        const std::string& client = request.remote_addr;
        {
            std::lock_guard lock(wake_mutex_);
            if (!board_.admit(client, Clock::now())) {
                return answer_json(response, 429, {{"error", "rate"}});
            }
        }
        if (request.body.size() > MAX_PROGRESS_BYTES) {
            return answer_json(response, 413, {{"error", "size"}});
        }
        const auto read = read_progress_note(request.body, lesson());
        if (const auto* refused = std::get_if<NoteRefusal>(&read)) {
            return *refused == NoteRefusal::join ? answer_json(response, 403, {{"error", "join"}})
                                                 : answer_json(response, 400, {{"error", "note"}});
        }
        const ProgressNote& note = std::get<ProgressNote>(read);
        if (is_plain_word(note.name)) return answer_json(response, 200, {{"kept", false}});
        ProgressBoard::Taken taken;
        {
            std::lock_guard lock(wake_mutex_);
            taken = board_.take(client, note, Clock::now());
        }
        if (taken == ProgressBoard::Taken::foreign) {
            return answer_json(response, 409, {{"error", "pass"}});
        }
        if (taken == ProgressBoard::Taken::kept) wake_.notify_all();
        answer_json(response, 200, {{"kept", taken == ProgressBoard::Taken::kept}});
    }

    void log(const std::string& what) {
        std::lock_guard lock(err_mutex_);
        err_ << "zumplek: " << what << '\n' << std::flush;
    }

    void take_result(const httplib::Request& request, httplib::Response& response) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("pass") ||
            !body.contains("join") || !body.contains("row") || !body["pass"].is_string() ||
            !body["join"].is_string() || !body["row"].is_string()) {
            return answer_json(response, 400, {{"error", "malformed"}});
        }
        const std::string pass = body["pass"];
        const std::string join = body["join"];
        if (!is_pass_id(pass)) return answer_json(response, 400, {{"error", "pass"}});
        if (!is_join_code(join) || join != lesson()) {
            return answer_json(response, 403, {{"error", "join"}});
        }
        auto checked = checked_row(body["row"].get<std::string>());
        if (std::holds_alternative<std::string>(checked)) {
            return answer_json(response, 422, {{"error", "row"}});
        }
        try {
            WaitingPut put{pass, join, &std::get<ReceivedRow>(checked)};
            store_->put(put);
            switch (put.answer) {
                case PutAnswer::stored:
                    note_stored(pass, put.sequence);
                    return answer_json(response, 200, {{"stored", true}});
                case PutAnswer::already_stored:
                    return answer_json(response, 200, {{"stored", true}});
                case PutAnswer::conflicts:
                    return answer_json(response, 409, {{"error", "conflict"}});
            }
        } catch (const StoreError& error) {
            log(error.what());
            return answer_json(response, 503, {{"error", "store"}});
        }
    }

    // Marks the pupil of `pass` finished and wakes the dashboards waiting for a row newer
    // than theirs.
    void note_stored(const std::string& pass, std::int64_t sequence) {
        {
            std::lock_guard lock(wake_mutex_);
            newest_ = std::max(newest_, sequence);
            board_.finish(pass);
        }
        wake_.notify_all();
    }

    std::unique_ptr<Store> store_;
    Settings settings_;
    std::string address_, address_qr_;
    std::string page_template_;
    std::string settings_lines_;
    std::string join_code_;
    mutable std::mutex page_mutex_;
    std::shared_ptr<const PageBytes> page_;
    std::string key_ = random_hex(16);
    std::optional<std::string> key_hash_;  // DASHBOARD_KEY_HASH, in place of key_
    std::mutex key_check_mutex_;
    std::mutex sessions_mutex_;
    std::vector<std::pair<std::string, std::string>> sessions_;  // session id, CSRF token
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    std::int64_t newest_ = 0;  // the newest stored row's sequence
    ProgressBoard board_;      // where the lesson's pupils stand; under wake_mutex_
    bool stopping_ = false;
    bool shared_ = false;  // other servers may store into the same database
    std::ostream& err_;
    std::mutex err_mutex_;
    ClientLimits limits_;
    GuardedHttp http_;
};

std::optional<std::string> read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

std::string svg_qr_code(const std::string& text) {
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (code == nullptr) return {};
    const int width = code->width;
    constexpr int QUIET = 4;
    const int side = width + 2 * QUIET;
    std::string path;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((code->data[y * width + x] & 1) == 0) continue;
            // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::string
            // when optimising (GCC bug 105651), as the Windows build does.
            path.append("M")
                .append(std::to_string(x + QUIET))
                .append(" ")
                .append(std::to_string(y + QUIET))
                .append("h1v1h-1z");
        }
    }
    QRcode_free(code);
    const std::string size = std::to_string(side);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    svg.append(size)
        .append(" ")
        .append(size)
        .append("\" role=\"img\" aria-label=\"QR-kód\" shape-rendering=\"crispEdges\">")
        .append("<rect width=\"")
        .append(size)
        .append("\" height=\"")
        .append(size)
        .append("\" fill=\"#fff\"></rect><path fill=\"#000\" d=\"")
        .append(path)
        .append("\"></path></svg>");
    return svg;
}

std::string terminal_qr_code(const std::string& text) {
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (code == nullptr) return {};
    const int width = code->width;
    constexpr int QUIET = 2;
    // Light modules are drawn, dark ones left blank: right on a dark terminal, and phones'
    // readers take the inverse too.
    const auto dark = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= width) return false;
        return (code->data[y * width + x] & 1) != 0;
    };
    std::string out;
    for (int y = -QUIET; y < width + QUIET; y += 2) {
        for (int x = -QUIET; x < width + QUIET; ++x) {
            const bool top = !dark(x, y);
            const bool bottom = y + 1 < width + QUIET && !dark(x, y + 1);
            out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
        }
        out += '\n';
    }
    QRcode_free(code);
    return out;
}

int run_class_server(const ServerSetup& setup, std::ostream& out, std::ostream& err) {
    // Two heaps for all the threads. The C library gives threads up to eight heaps a core
    // (of the machine, not of the cores the server may use), and each keeps what its threads
    // freed: a lesson of 1,000 pupils held 130 MB that way, 32 MB with two.
    ::mallopt(M_ARENA_MAX, 2);
    const auto page = read_whole(setup.page_file);
    if (!page) {
        err << "zumplek: " << setup.page_file.string() << ": "
            << tr("the browser edition's page cannot be read") << '\n';
        return 1;
    }
    if (!served_page(*page, "", "A")) {
        err << "zumplek: " << setup.page_file.string() << ": "
            << tr("this is not the browser edition's page (it has no settings block)") << '\n';
        return 1;
    }
    // SIGINT and SIGTERM are taken by one thread alone, which stops the server; every other
    // thread (the workers too, started after this) has them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    TlsContext tls;
    if (setup.settings.tls_cert) {
        try {
            tls = tls_context(*setup.settings.tls_cert, *setup.settings.tls_key);
        } catch (const TlsError& error) {
            err << "zumplek: " << error.what() << '\n';
            return 1;
        }
    }
    // Every connection is a descriptor: as many as the system lets this process have.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    std::unique_ptr<Server> server;
    try {
        server = std::make_unique<Server>(setup, *page, tls.get(), err);
    } catch (const StoreError& error) {
        err << "zumplek: " << error.what() << '\n';
        return 1;
    } catch (const std::runtime_error& error) {
        err << "zumplek: " << error.what() << '\n';
        return 1;
    }
    const int port =
        setup.listen.port == 0
            ? server->http().bind_to_any_port(setup.listen.host)
            : (server->http().bind_to_port(setup.listen.host, setup.listen.port) ? setup.listen.port
                                                                                 : -1);
    if (port > 0) server->http().widen_backlog();
    if (port <= 0) {
        err << "zumplek: "
            << tr_fill(
                   "cannot listen on {address} (is another server there, or is the address "
                   "not this machine's?)",
                   {{"address", setup.listen.host + ":" + std::to_string(setup.listen.port)}})
            << '\n';
        return 1;
    }
    out << tr("The class server is running. The pupils open this address in their browser:")
        << "\n\n";
    const std::vector<std::string> hosts = reachable_hosts(setup.listen.host);
    const std::string scheme = tls ? "https://" : "http://";
    for (const std::string& host : hosts) {
        const std::string address = scheme + host + ":" + std::to_string(port) + "/";
        out << "  " << address << "\n";
    }
    const std::string first_address = scheme + hosts.front() + ":" + std::to_string(port) + "/";
    server->set_address(first_address);
    out << '\n' << terminal_qr_code(first_address) << '\n';
    out << tr_fill("The lesson's join code: {code}", {{"code", server->join_code()}}) << '\n';
    const std::string dashboard = scheme + hosts.front() + ":" + std::to_string(port) + "/tanar";
    if (const auto key = server->dashboard_key()) {
        out << tr("The teacher's page (keep its key to yourself; the pupils never see it):")
            << "\n  " << dashboard << "?kulcs=" << *key << "\n";
    } else {
        out << tr("The teacher's page (it asks for the key whose hash DASHBOARD_KEY_HASH holds):")
            << "\n  " << dashboard << "\n";
    }
    if (!tls) {
        out << tr("The pages go in plain HTTP: anyone on this network can read them, the "
                  "pupils' results and the dashboard's key among them (TLS_CERT and TLS_KEY "
                  "give the server a certificate).")
            << '\n';
    }
    out << tr_fill("The results are kept in {file}",
                   {{"file", setup.database ? shown_postgres_address(*setup.database)
                                            : setup.store_file.string()}})
        << '\n';
    out << tr("Ctrl+C ends the server; every result it has confirmed stays stored.") << '\n'
        << std::flush;

    httplib::Server& http = server->http();
    std::atomic<bool> listening_ended = false;
    std::atomic<bool> stop_asked = false;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        if (listening_ended) return;  // woken by the main thread
        stop_asked = true;
        // A signal that came before the server began listening stops it as soon as it does.
        while (!listening_ended) {
            server->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    http.listen_after_bind();
    listening_ended = true;
    if (!stop_asked) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    server.reset();
    out << tr("The class server has ended.") << '\n' << std::flush;
    return 0;
}

}  // namespace zumplek
