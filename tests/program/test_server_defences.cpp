// `zumplek --serve` on a school's network, as a real process on loopback: slow clients and
// floods from one address leave the other pupils served, the dashboard's key fixed as a hash
// never shows, HTTPS with a certificate made by openssl, and a store whose disk fills up.
// Every address of 127/8 is this machine, so each of them plays another pupil's computer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/server/guarded_http.hpp"
#include "app/server/results_store.hpp"
#include "support/read_file.hpp"
#include "support/run_program.hpp"
#include "support/server_start.hpp"
#include "support/temp_dir.hpp"
#include "support/token_after.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view RESTART = "kezdjukujra";
constexpr std::string_view QUIT = "vegeazorank";
const std::string WORDS = "RESTART_WORD = " + std::string(RESTART) +
                          "\nQUIT_WORD = " + std::string(QUIT) + "\nCLASS = 7.b\n";
const std::string PAGE =
    "<!doctype html><html><head></head><body>\n"
    "<script type=\"text/plain\" id=\"settings\" data-line=\"3\">\n</script>\n</body></html>\n";

std::string row(int n) {
    return "2026-12-23T09:41:05,Pupil " + std::to_string(n) + ",2,00:05:12,4,30,no,He Au,7.b\r\n";
}
std::string pass(int n) {
    char id[32];
    std::snprintf(id, sizeof id, "p%019d", n);
    return id;
}
std::string result_body(int n, const std::string& join) {
    return nlohmann::json{{"pass", pass(n)}, {"join", join}, {"row", row(n)}}.dump();
}

// One lesson's folder, with its settings, a page and its data folder.
struct Lesson {
    testing::TempDir dir;
    explicit Lesson(const std::string& extra = "", const std::string& listen = "127.0.0.1:0") {
        dir.write("zumplek.conf", WORDS + "LISTEN = " + listen + "\n" + extra);
        dir.write("page.html", PAGE);
    }
    testing::ProgramRun run() const {
        testing::ProgramRun run;
        run.arguments = {"--serve", "--config", (dir.path() / "zumplek.conf").string()};
        run.environment = {{"XDG_DATA_HOME", (dir.path() / "data").string()},
                           {"ZUMPLEK_PAGE", (dir.path() / "page.html").string()},
                           {"HOME", dir.path().string()}};
        return run;
    }
    std::filesystem::path out_dir(const std::string& name) const {
        std::filesystem::create_directories(dir.path() / name);
        return dir.path() / name;
    }
    std::vector<StoredResult> stored() const {
        return ResultsStore(dir.path() / "data" / "zumplek" / "zumplek.sqlite").results();
    }
};

// What a server printed at its start, read as it appears: its port, join code and the rest.
struct Printed {
    int port = 0;
    std::string join;
    std::string out;
};
Printed await_start(const std::filesystem::path& dir, std::string_view scheme) {
    for (int i = 0; i < 1000; ++i) {
        const std::string out = testing::read_file(dir / "stdout.txt");
        const auto port =
            testing::token_after(out, std::string(scheme) + "127.0.0.1:", testing::is_digit);
        const auto join = testing::token_after(out, "join code: ", testing::is_code_character);
        if (port && join && out.find("Ctrl+C") != std::string::npos) {
            return {std::stoi(*port), *join, out};
        }
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the server did not start:\n" << testing::read_file(dir / "stderr.txt");
    return {};
}

// A connection from `source` (an address of 127/8) to the server on 127.0.0.1.
int connect_from(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    timeval five{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &five, sizeof five);
    return fd;
}

// The answer to `request` sent whole over a new connection from `source`: everything read
// until the server closes it (each request asks it to), or empty.
std::string exchange(const std::string& source, int port, const std::string& request) {
    const int fd = connect_from(source, port);
    if (fd < 0) return {};
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return {};
    }
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    ::close(fd);
    return answer;
}

int status_of(const std::string& answer) {
    return answer.size() >= 12 && answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3))
                                                                  : 0;
}

std::string post_result(const std::string& body) {
    return "POST /api/result HTTP/1.1\r\nHost: zumplek\r\nContent-Type: application/json\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

void end_server(testing::ChildProgram& child, testing::ProgramResult* result = nullptr) {
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    const auto finished = child.finish(30s);
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    if (result != nullptr) *result = finished;
}

// What a connection is sent until the server closes it, waiting at most `wait` for each part.
std::string answer_on(int fd, std::chrono::seconds wait) {
    timeval time{static_cast<time_t>(wait.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    return answer;
}

TEST(ServerDefences, SlowClientsHoldingManyConnectionsLeaveOtherPupilsServed) {
    Lesson lesson;
    testing::ChildProgram child(lesson.run(), lesson.out_dir("run"));
    const Printed server = await_start(lesson.out_dir("run"), "http://");
    ASSERT_NE(server.port, 0);

    // One machine opens more connections than an address may hold, and sends nothing: those
    // over its share are refused at once.
    constexpr int CROWD = CONNECTIONS_PER_CLIENT + 8;
    const auto connecting = Clock::now();
    std::vector<int> crowd;
    for (int i = 0; i < CROWD; ++i) crowd.push_back(connect_from("127.0.0.9", server.port));
    const auto crowd_connected = Clock::now() - connecting;
    // The refusals come at once; a loaded (or sanitized) server may take a moment to send them,
    // and any more than the share refused would show within the wait as well.
    const auto count_refused = [&] {
        int refused = 0;
        for (const int fd : crowd) {
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
            refused += n > 0 && status_of(std::string(buffer, n)) == 503;
        }
        return refused;
    };
    for (const auto give_up = Clock::now() + 5s;
         count_refused() < CROWD - CONNECTIONS_PER_CLIENT && Clock::now() < give_up;) {
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(count_refused(), CROWD - CONNECTIONS_PER_CLIENT);

    // Six more machines take their whole share each, half of it silent, half sending a
    // request a byte at a time: with the first one, more connections than the server has
    // workers. The silent ones give their workers up to the pupils; the dribbling ones keep
    // theirs until their time is up. Each dribbler sends its first byte at once (a silent
    // connection would give its worker up) and stops once it has an answer.
    static_assert(7 * CONNECTIONS_PER_CLIENT > static_cast<int>(WORKERS));
    const std::string dribble = post_result(result_body(999, server.join));
    std::vector<int> dribbling;
    std::vector<int> silent;
    const auto machines_connecting = Clock::now();
    for (int machine = 10; machine < 16; ++machine) {
        for (int i = 0; i < CONNECTIONS_PER_CLIENT; ++i) {
            const int fd = connect_from("127.0.0." + std::to_string(machine), server.port);
            if (i % 2 == 0) {
                ::send(fd, dribble.data(), 1, MSG_NOSIGNAL);
                dribbling.push_back(fd);
            } else {
                silent.push_back(fd);
            }
        }
    }
    // A whole class connects at once without a connection dropped and tried again a second
    // later (which a listening backlog of a few connections would do).
    EXPECT_LT(crowd_connected + (Clock::now() - machines_connecting), 1s);
    std::atomic<bool> done = false;
    std::thread dribbler([&] {
        for (std::size_t at = 1; !done && at < dribble.size(); ++at) {
            for (const int fd : dribbling) {
                char peek = 0;
                if (::recv(fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) >= 0 || errno != EAGAIN) continue;
                ::send(fd, &dribble[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(500ms);

    // Meanwhile the other pupils' results are stored, each answered without waiting for the
    // slow clients' connections to time out.
    for (int n = 0; n < 8; ++n) {
        const auto sent = Clock::now();
        const std::string answer = exchange("127.0.0." + std::to_string(2 + n % 3), server.port,
                                            post_result(result_body(n, server.join)));
        EXPECT_EQ(status_of(answer), 200) << n << ": " << answer;
        EXPECT_LT(Clock::now() - sent, 3s) << n;
    }
    // Each request still arriving a byte at a time when its time is up gets 408, and its
    // connection ends.
    for (std::size_t i = 0; i < dribbling.size(); ++i) {
        const std::string answer =
            answer_on(dribbling[i], std::chrono::seconds(REQUEST_SECONDS + 5));
        EXPECT_EQ(status_of(answer), 408) << i << ": " << answer;
    }
    done = true;
    dribbler.join();
    for (const auto* fds : {&crowd, &dribbling, &silent}) {
        for (const int fd : *fds) ::close(fd);
    }

    end_server(child);
    const auto rows = lesson.stored();
    ASSERT_EQ(rows.size(), 8U);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(rows[n].csv, row(n));
}

TEST(ServerDefences, AFloodFromOneAddressIsRefusedWhileAnotherIsServed) {
    Lesson lesson;
    testing::ChildProgram child(lesson.run(), lesson.out_dir("run"));
    const Printed server = await_start(lesson.out_dir("run"), "http://");
    ASSERT_NE(server.port, 0);

    std::vector<int> stored_passes;
    int refused = 0;
    std::string retry_after;
    for (int n = 0; n < 150; ++n) {
        const std::string answer =
            exchange("127.0.0.3", server.port, post_result(result_body(n, server.join)));
        const int status = status_of(answer);
        ASSERT_TRUE(status == 200 || status == 429) << n << ": " << answer;
        if (status == 200) stored_passes.push_back(n);
        if (status == 429) {
            ++refused;
            retry_after =
                testing::token_after(answer, "Retry-After: ", testing::is_digit).value_or("");
        }
        if (n % 10 == 0) {
            // Another pupil's computer is served all through the flood.
            EXPECT_EQ(status_of(exchange("127.0.0.4", server.port,
                                         post_result(result_body(1000 + n, server.join)))),
                      200)
                << n;
            stored_passes.push_back(1000 + n);
        }
    }
    EXPECT_GE(refused, 50);
    EXPECT_FALSE(retry_after.empty());
    // A request whose head outgrows its bound is refused, not read on and on: one long line,
    // or many lines.
    std::string many_lines = "GET / HTTP/1.1\r\nHost: z\r\n";
    for (std::size_t i = 0; many_lines.size() <= MOST_REQUEST_BYTES; ++i) {
        many_lines += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    }
    for (const std::string& head :
         {"GET / HTTP/1.1\r\nHost: z\r\nX-Filler: " + std::string(MOST_REQUEST_BYTES, 'a') + "\r\n",
          many_lines}) {
        EXPECT_EQ(status_of(exchange("127.0.0.5", server.port, head + "\r\n")), 431);
    }
    // The page itself, a request of any kind, is still sent to the flooding machine too.
    EXPECT_EQ(status_of(exchange("127.0.0.3", server.port,
                                 "GET / HTTP/1.1\r\nHost: z\r\nConnection: close\r\n\r\n")),
              200);

    end_server(child);
    // Every acknowledged row is stored once, and no refused one.
    const auto rows = lesson.stored();
    ASSERT_EQ(rows.size(), stored_passes.size());
    std::vector<int> passes;
    for (const StoredResult& r : rows) passes.push_back(std::stoi(r.pass_id.substr(1)));
    std::sort(passes.begin(), passes.end());
    std::sort(stored_passes.begin(), stored_passes.end());
    EXPECT_EQ(passes, stored_passes);
}

// Every byte but letters and digits as %XX, as a form sends it.
std::string percent_encoded(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            out += c;
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        }
    }
    return out;
}

// The line that `zumplek --hash-word dashboard` prints for `key`.
std::string dashboard_key_line(const testing::TempDir& dir, const std::string& key) {
    testing::ProgramRun run;
    run.arguments = {"--hash-word", "dashboard"};
    run.stdin_path = dir.write("key.txt", key + "\n").string();
    const auto result = testing::run_program(run, dir.path());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.find(key), std::string::npos);
    EXPECT_TRUE(result.out.starts_with("DASHBOARD_KEY_HASH = $argon2id$v=19$m=12288,t=3,p=1$"))
        << result.out;
    return result.out;
}

TEST(ServerDefences, AKeyFixedAsAHashOpensTheDashboardAndNeverShows) {
    const std::string key = "Kémia-tanári kulcs 2026";
    testing::TempDir keys;
    const std::string line = dashboard_key_line(keys, key);
    const std::string hash = line.substr(line.find('$'), line.find('\n') - line.find('$'));
    Lesson lesson(line);
    testing::ChildProgram child(lesson.run(), lesson.out_dir("run"));
    const Printed server = await_start(lesson.out_dir("run"), "http://");
    ASSERT_NE(server.port, 0);
    // No key is printed: only the dashboard's address.
    EXPECT_EQ(server.out.find("kulcs="), std::string::npos) << server.out;
    EXPECT_NE(server.out.find("/tanar\n"), std::string::npos) << server.out;

    httplib::Client client("127.0.0.1", server.port);
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("DASHBOARD"), std::string::npos);
    EXPECT_EQ(page->body.find(hash), std::string::npos);

    const auto locked = client.Get("/tanar");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 403);
    EXPECT_NE(locked->body.find("<form method=\"post\" action=\"/tanar\">"), std::string::npos);
    // The key typed into the form, or given in the address, opens it; anything else does not.
    const auto wrong = client.Post("/tanar", "kulcs=kemia", "application/x-www-form-urlencoded");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_EQ(wrong->get_header_value("Set-Cookie"), "");
    const auto opened =
        client.Post("/tanar", "kulcs=" + percent_encoded(key), "application/x-www-form-urlencoded");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, 303);
    EXPECT_NE(opened->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);
    const auto by_address = client.Get("/tanar?kulcs=" + percent_encoded(key));
    ASSERT_TRUE(by_address);
    EXPECT_EQ(by_address->status, 303);

    // Guessing is slow: after a few tries the address is refused for a while.
    int refused = 0;
    for (int i = 0; i < 8; ++i) {
        const auto guess = client.Get("/tanar?kulcs=guess" + std::to_string(i));
        ASSERT_TRUE(guess);
        EXPECT_TRUE(guess->status == 403 || guess->status == 429) << guess->status;
        refused += guess->status == 429;
    }
    EXPECT_GE(refused, 5);

    testing::ProgramResult ended;
    end_server(child, &ended);
    for (const std::string& secret : {key, std::string(RESTART), std::string(QUIT)}) {
        EXPECT_EQ(ended.out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(ended.err.find(secret), std::string::npos) << secret;
    }
}

// A certificate for 127.0.0.1 and its key, made by openssl in `dir` as NAME.pem and
// NAME.key; `days` below 0 makes one that has expired.
void make_certificate(const testing::TempDir& dir, const std::string& name, int days = 2) {
    const std::string at = dir.path().string() + "/" + name;
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
        "-nodes -keyout '" +
        at + ".key' -out '" + at +
        ".pem' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
        "2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    if (days < 0) {
        command = "openssl x509 -in '" + at + ".pem' -signkey '" + at + ".key' -days " +
                  std::to_string(days) + " -out '" + at + ".pem' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
}

TEST(ServerDefences, WithACertificateItSpeaksOnlyHttpsAndItsCookieIsSecure) {
    testing::TempDir certs;
    make_certificate(certs, "school");
    make_certificate(certs, "other");
    const std::string cert = (certs.path() / "school.pem").string();
    // The key is named beside the settings file.
    Lesson lesson("TLS_CERT = " + cert + "\nTLS_KEY = school.key\n");
    std::filesystem::copy_file(certs.path() / "school.key", lesson.dir.path() / "school.key");
    testing::ChildProgram child(lesson.run(), lesson.out_dir("run"));
    const Printed server = await_start(lesson.out_dir("run"), "https://");
    ASSERT_NE(server.port, 0);
    EXPECT_EQ(server.out.find("plain HTTP"), std::string::npos);
    const auto key = testing::token_after(server.out, "/tanar?kulcs=", testing::is_hex_digit);
    ASSERT_TRUE(key);

    httplib::SSLClient client("127.0.0.1", server.port);
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(5, 0);
    const auto page = client.Get("/");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("\"result\":\"/api/result\""), std::string::npos);
    // The page's outbox posts the row to where the page came from.
    const auto sent = client.Post("/api/result", result_body(1, server.join), "application/json");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    const auto opened = client.Get("/tanar?kulcs=" + *key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, 303);
    const std::string cookie = opened->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;

    // A client that trusts another certificate refuses this server; one in the clear gets
    // no answer.
    httplib::SSLClient doubting("127.0.0.1", server.port);
    doubting.set_ca_cert_path((certs.path() / "other.pem").c_str());
    doubting.enable_server_certificate_verification(true);
    EXPECT_FALSE(doubting.Get("/"));
    httplib::Client plain("127.0.0.1", server.port);
    plain.set_read_timeout(5, 0);
    const auto in_clear = plain.Get("/");
    EXPECT_TRUE(!in_clear || in_clear->status != 200);

    end_server(child);
    const auto rows = lesson.stored();
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].csv, row(1));
}

TEST(ServerDefences, ACertificateOrKeyThatCannotServeStopsTheStartWithTheReason) {
    testing::TempDir certs;
    make_certificate(certs, "school");
    make_certificate(certs, "other");
    make_certificate(certs, "old", -1);
    const std::string dir = certs.path().string() + "/";
    ASSERT_EQ(std::system(("openssl pkey -in '" + dir +
                           "school.key' -aes256 -passout pass:titok "
                           "-out '" +
                           dir + "locked.key'")
                              .c_str()),
              0);
    certs.write("not-pem.pem", "this is not a certificate\n");
    struct Case {
        const char* what;
        std::string cert;
        std::string key;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no such certificate", dir + "missing.pem", dir + "school.key",
         "TLS_CERT " + dir + "missing.pem: No such file or directory"},
        {"no such key", dir + "school.pem", dir + "missing.key",
         "TLS_KEY " + dir + "missing.key: No such file or directory"},
        {"a folder for the certificate", dir, dir + "school.key", "TLS_CERT must name a file"},
        {"not a certificate", dir + "not-pem.pem", dir + "school.key",
         "TLS_CERT " + dir + "not-pem.pem: this is not a certificate in PEM form"},
        {"the certificate as its key", dir + "school.pem", dir + "school.pem",
         "TLS_KEY " + dir + "school.pem: this is not a private key in PEM form"},
        {"an encrypted key", dir + "school.pem", dir + "locked.key",
         "TLS_KEY " + dir +
             "locked.key: this is not a private key in PEM form, or it is "
             "encrypted"},
        {"another certificate's key", dir + "school.pem", dir + "other.key",
         "TLS_KEY " + dir + "other.key: this key does not belong to the certificate " + dir +
             "school.pem"},
        {"an expired certificate", dir + "old.pem", dir + "old.key",
         "TLS_CERT " + dir + "old.pem: the certificate has expired"},
    };
    for (const Case& c : cases) {
        Lesson lesson("TLS_CERT = " + c.cert + "\nTLS_KEY = " + c.key + "\n");
        const auto result = testing::run_program(lesson.run(), lesson.dir.path());
        EXPECT_EQ(result.exit_code, 1) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(result.out.find("join code"), std::string::npos) << c.what;
    }
}

// A lesson whose store's disk fills up, run inside the child that mounted it: the rows sent
// while it is full are answered 503 (not stored), the server goes on serving, and once there is
// room the same rows sent again are stored, each once. Returns 0, or what failed first.
int full_disk_lesson(const Lesson& lesson, const std::filesystem::path& data) {
    testing::ChildProgram child(lesson.run(), lesson.out_dir("run"));
    const Printed server = await_start(lesson.out_dir("run"), "http://");
    if (server.port == 0) return 10;
    const auto send = [&](int n) {
        return status_of(
            exchange("127.0.0.2", server.port, post_result(result_body(n, server.join))));
    };
    if (send(0) != 200) return 11;
    // Everything the file system has left goes to one file.
    const int fill = ::open((data / "fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    while (::write(fill, block.data(), block.size()) > 0) {
    }
    ::fsync(fill);
    ::close(fill);
    int refused = 0;
    for (int n = 1; n <= 6; ++n) {
        const int status = send(n);
        if (status == 503) ++refused;
        if (status != 200 && status != 503) {
            std::fprintf(stderr, "row %d on a full disk: %d\n", n, status);
            return 12;
        }
    }
    if (refused == 0) return 13;
    if (status_of(exchange("127.0.0.2", server.port,
                           "GET / HTTP/1.1\r\nHost: z\r\nConnection: close\r\n\r\n")) != 200) {
        return 14;
    }
    std::filesystem::remove(data / "fill");
    // Every page's outbox sends its row again until it is confirmed, twice here.
    for (int round = 0; round < 2; ++round) {
        for (int n = 1; n <= 6; ++n) {
            if (send(n) != 200) {
                std::fprintf(stderr, "row %d once there was room: not stored\n", n);
                return 15;
            }
        }
    }
    if (::kill(child.pid(), SIGTERM) != 0 || child.finish(30s).exit_code != 0) return 16;
    const auto rows = lesson.stored();
    if (rows.size() != 7) {
        std::fprintf(stderr, "%zu rows stored\n", rows.size());
        return 17;
    }
    for (int n = 0; n <= 6; ++n) {
        if (std::count_if(rows.begin(), rows.end(), [&](const StoredResult& r) {
                return r.pass_id == pass(n) && r.csv == row(n);
            }) != 1) {
            std::fprintf(stderr, "row %d is not stored exactly once\n", n);
            return 19;
        }
    }
    return 0;
}

// Runs in a child with a mount namespace of its own, which only root may make and a container
// may not give.
TEST(ServerDefences, AFullDiskRefusesRowsUntilThereIsRoomAndThenStoresEachOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root mounts a file system";
    Lesson lesson;
    const auto data = lesson.dir.path() / "data";
    std::filesystem::create_directories(data);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
            _exit(99);
        }
        _exit(full_disk_lesson(lesson, data));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no file system of its own here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << testing::read_file(lesson.dir.path() / "run" / "stderr.txt");
}

}  // namespace
}  // namespace zumplek
