// Class servers keeping their results in a real PostgreSQL cluster that the test starts as an
// unprivileged user on a Unix socket: two servers on one database share the lesson and each
// dashboard shows the rows of both, and a restart of the database loses nothing confirmed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/server/postgres_store.hpp"
#include "support/many_puts.hpp"
#include "support/read_file.hpp"
#include "support/run_program.hpp"
#include "support/server_start.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

// Runs the built program as class servers against a private PostgreSQL cluster and checks their
// HTTP answers. A Cluster builds its data and socket folders in a temporary folder and gives out
// the connection address. Each Server writes its settings and page, starts a child process and
// waits for the port, join and key that its request methods then use. The cluster must be ready
// before a server starts, and declaring it first keeps it running until the servers are destroyed.
// The second test needs no server process: it drives a PostgresStore directly.
std::string postgres_bin() {
    // With an error_code, a missing folder gives an empty loop instead of an exception, so the
    // caller sees an empty path.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb"))
            return (entry.path() / "bin").string();
    }
    return {};
}

// A cluster of its own, run by an unprivileged user (nobody, when the test runs as root).
class Cluster {
public:
    // Each early return leaves ready_ false, which the tests assert on, so a machine without
    // PostgreSQL gives a readable failure.
    Cluster() {
        bin_ = postgres_bin();
        if (bin_.empty()) return;
        data_ = dir_.path() / "cluster";
        socket_ = dir_.path() / "socket";
        std::filesystem::create_directories(socket_);
        // initdb and the server refuse to run as root, so every command then goes through runuser.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr) return;
            ::chmod(dir_.path().c_str(), 0755);
            // The folder is made ahead because nobody may not create one inside root's folder;
            // initdb accepts an existing empty folder.
            std::filesystem::create_directories(data_);
            for (const auto& p : {data_, socket_})
                (void)!::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid);
            as_user_ = "runuser -u nobody -- ";
        }
        // The cluster is thrown away afterwards, so --no-sync costs nothing. The role made by -U
        // is the one that address() names, and trust lets it in without a password.
        ready_ = shell(bin_ + "/initdb -D " + data_.string() +
                       " -A trust -U zumplek --no-sync -E UTF8 --locale=C") &&
                 start();
    }
    // The body runs before the members are destroyed, so the data folder still exists while the
    // server shuts down.
    ~Cluster() {
        if (ready_) stop();
    }
    bool ready() const { return ready_; }
    std::string address() const {
        return "postgresql://zumplek@/postgres?host=" + socket_.string();
    }
    // With -w, pg_ctl returns only when the server accepts connections or the start has failed, so
    // true means that clients can connect.
    bool start() {
        return shell(bin_ + "/pg_ctl -D " + data_.string() + " -l " + data_.string() +
                     "/log -w -o \"-k " + socket_.string() + " -c listen_addresses=''\" start");
    }
    // Fast mode cuts open sessions; a smart stop would wait for the class servers to disconnect by
    // themselves.
    bool stop() { return shell(bin_ + "/pg_ctl -D " + data_.string() + " -m fast -w stop"); }

private:
    bool shell(const std::string& command) {
        return std::system((as_user_ + command + " >/dev/null 2>&1").c_str()) == 0;
    }
    testing::TempDir dir_;
    std::string bin_;
    std::filesystem::path data_;
    std::filesystem::path socket_;
    std::string as_user_;
    bool ready_ = false;
};

const std::string ROW_A = "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,no,He Au,7.b\r\n";
const std::string ROW_B = "2026-12-23T09:42:00,Éva,0,00:03:00,5,30,no,,7.b\r\n";

struct Server {
    // Declared before child, because members are initialised in this order and child is started
    // from dir once prepare() has written the files.
    std::filesystem::path dir;
    testing::ChildProgram child;
    int port = 0;
    std::string join, key;

    Server(const std::filesystem::path& folder, const std::string& database)
        : dir(prepare(folder, database)), child(run(dir), dir) {
        const testing::ServerStart printed = testing::await_server_start(dir);
        port = printed.port;
        join = printed.join;
        key = printed.key;
    }
    static std::filesystem::path prepare(const std::filesystem::path& folder,
                                         const std::string& database) {
        std::filesystem::create_directories(folder);
        // Port 0 lets the system pick a free port, so two servers can run side by side; the real
        // one is read from the start output.
        std::ofstream(folder / "zumplek.conf")
            << "RESTART_WORD = kezdjukujra\nQUIT_WORD = vegeazorank\n"
            << "LISTEN = 127.0.0.1:0\nRESULTS_DB = " << database << "\n";
        std::ofstream(folder / "page.html") << "<html><body><script type=\"text/plain\" "
                                               "id=\"settings\">\n</script></body></html>\n";
        return folder;
    }
    static testing::ProgramRun run(const std::filesystem::path& folder) {
        testing::ProgramRun run;
        run.arguments = {"--serve", "--config", (folder / "zumplek.conf").string()};
        // Each server has a data folder of its own, so the database is what the two have in
        // common.
        run.environment = {{"XDG_DATA_HOME", (folder / "data").string()},
                           {"ZUMPLEK_PAGE", (folder / "page.html").string()}};
        return run;
    }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30, 0);
        return c;
    }
    // Returns the HTTP status, or -1 when no answer came at all.
    int send(const std::string& pass, const std::string& row) const {
        auto answer = client().Post(
            "/api/result", nlohmann::json{{"pass", pass}, {"join", join}, {"row", row}}.dump(),
            "application/json");
        return answer ? answer->status : -1;
    }
    httplib::Headers session() const {
        auto opened = client().Get("/tanar?kulcs=" + key);
        const std::string cookie = opened ? opened->get_header_value("Set-Cookie") : "";
        // Keeps the part before the first semicolon: "a=b; Path=/" gives "a=b". Without a cookie
        // the result is an empty value.
        return {{"Cookie", cookie.substr(0, cookie.find(';'))}};
    }
    std::vector<std::string> names(const httplib::Headers& session, int after = 0) const {
        std::vector<std::string> out;
        auto answer = client().Get("/tanar/api/eredmenyek?after=" + std::to_string(after), session);
        if (!answer || answer->status != 200) {
            ADD_FAILURE() << (answer ? answer->status : -1) << (answer ? answer->body : "");
            return out;
        }
        const auto state = nlohmann::json::parse(answer->body);
        for (const auto& r : state["results"]) out.push_back(r["name"]);
        return out;
    }
};

TEST(PostgresProgram, TwoServersShareTheLessonAndTheDatabaseRestartLosesNothing) {
    Cluster cluster;
    ASSERT_TRUE(cluster.ready()) << "initdb or pg_ctl of Debian's postgresql did not run";
    testing::TempDir dir;
    Server a(dir.path() / "a", cluster.address());
    Server b(dir.path() / "b", cluster.address());
    ASSERT_FALSE(a.key.empty());
    ASSERT_FALSE(b.key.empty());
    EXPECT_EQ(a.join, b.join);  // one lesson for the whole lab

    // Opened before the thread starts, so that the follower spends its time only on the waiting
    // request.
    const auto session_b = b.session();
    // B's dashboard waits; a row stored through A shows there within a couple of seconds.
    std::vector<std::string> seen_by_b;
    std::thread follower([&] { seen_by_b = b.names(session_b); });
    // Gives B's request time to arrive before the row exists, so that the answer has to come from
    // the wait.
    std::this_thread::sleep_for(200ms);
    const auto sent = std::chrono::steady_clock::now();
    // The checks before join() must not be fatal: an ASSERT would return with the thread still
    // joinable, which ends the whole test process.
    EXPECT_EQ(a.send("a1b2c3d4e5f6a7b8c9d0", ROW_A), 200);
    follower.join();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);
    EXPECT_EQ(seen_by_b, std::vector<std::string>{"Győző"});
    EXPECT_EQ(b.send("a1b2c3d4e5f6a7b8c9d0", ROW_A), 200);  // the same pass through B: once
    // A pass already stored with another row is a conflict; the final lists show that neither this
    // row nor the repeat above added an entry.
    EXPECT_EQ(b.send("a1b2c3d4e5f6a7b8c9d0", ROW_B), 409);

    // The database restarts during the lesson: the next result is stored all the same.
    ASSERT_TRUE(cluster.stop());
    EXPECT_EQ(b.send("b1b2c3d4e5f6a7b8c9d0", ROW_B), 503);  // not confirmed while it is down
    ASSERT_TRUE(cluster.start());
    // The same pass and row as in the refused attempt, as a client would retry it.
    EXPECT_EQ(b.send("b1b2c3d4e5f6a7b8c9d0", ROW_B), 200);

    for (const Server* server : {&a, &b}) {
        const auto names = server->names(server->session());
        EXPECT_EQ(names, (std::vector<std::string>{"Győző", "Éva"})) << server->port;
    }
    for (Server* server : {&a, &b}) {
        ::kill(server->child.pid(), SIGTERM);
        EXPECT_EQ(server->child.finish(20s).exit_code, 0);
    }
}

TEST(PostgresProgram, ManyPupilsAtOnceAreEachStoredOnceAndToldSo) {
    Cluster cluster;
    ASSERT_TRUE(cluster.ready()) << "initdb or pg_ctl of Debian's postgresql did not run";
    // Declared after the cluster, so the store is gone before the database stops.
    PostgresStore store(cluster.address());
    store.current_lesson([] { return std::string("K7QM2X"); });
    testing::expect_many_puts_stored_once(store);
}

}  // namespace
}  // namespace zumplek
