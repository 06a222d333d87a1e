// `zumplek --serve` as a real process on loopback, spoken to over real HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <zlib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "app/server/results_store.hpp"
#include "support/read_file.hpp"
#include "support/run_program.hpp"
#include "support/server_start.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

// The cells are time, name, errors, time taken, mark, answered, time up, wrong symbols and class.
// The closing \r\n belongs to the row, because the stored CSV is compared with this string whole.
const std::string ROW = "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,no,He Au,7.b\r\n";
// The pass ids accepted in these tests are 20 characters long; the one-letter id in the table of
// cases gets a 400.
const std::string PASS = "a1b2c3d4e5f6a7b8c9d0";
// Words that must never reach a page.
constexpr std::string_view RESTART = "kezdjukujra";
// The progress test also sends this word as a pupil's name and then searches the dashboard's
// answer for it.
constexpr std::string_view QUIT = "vegeazorank";

// One lesson's folder: the settings, a page with a settings block, and the data folder.
struct Lesson {
    // A server started for this lesson finds its settings, page and data under this folder, so a
    // test declares its Lesson before its RunningServer: locals are destroyed in reverse order,
    // and the folder has to outlast the process.
    testing::TempDir dir;
    // Port 0 in LISTEN lets the system pick a free port, so tests do not collide; the real port is
    // read later from what the server prints. CLASS and LOCK are there to be found again in the
    // served page, and the three words to be found there as hashes alone.
    Lesson() {
        dir.write(
            "zumplek.conf",
            "RESTART_WORD = " + std::string(RESTART) + "\nQUIT_WORD = " + std::string(QUIT) +
                "\nVOID_WORD = semmiseholnap\nCLASS = 7.b\nLISTEN = 127.0.0.1:0\nLOCK = true\n");
        // The page carries what the server has to change and what it has to leave alone:
        // connect-src 'none' and the words in the settings block must be replaced, while the
        // drill() script must come through untouched.
        dir.write("page.html",
                  "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" "
                  "content=\"default-src 'none'; connect-src 'none'\"></head>"
                  "<body><p id=\"hint\">Hang</p>\n"
                  "<script type=\"text/plain\" id=\"settings\" data-line=\"3\">\n"
                  "RESTART_WORD = pim\nQUIT_WORD = hoxa\n</script>\n<script>drill()</script>\n"
                  "</body></html>\n");
    }
    // The environment points the data folder, the page and HOME into the lesson's folder, so the
    // user's own files stay out of the test. Extra arguments go after --config, which is how the
    // last test adds --listen to the same setup.
    testing::ProgramRun run(std::vector<std::string> extra = {}) const {
        testing::ProgramRun run;
        run.arguments = {"--serve", "--config", (dir.path() / "zumplek.conf").string()};
        run.arguments.insert(run.arguments.end(), extra.begin(), extra.end());
        run.environment = {{"XDG_DATA_HOME", (dir.path() / "data").string()},
                           {"ZUMPLEK_PAGE", (dir.path() / "page.html").string()},
                           {"HOME", dir.path().string()}};
        return run;
    }
    // This path follows from the XDG_DATA_HOME set in run(). Two servers of one Lesson therefore
    // share one store, and the test of the killed server depends on that.
    std::filesystem::path store() const {
        return dir.path() / "data" / "zumplek" / "zumplek.sqlite";
    }
};

// A running server, with the port and join code it printed.
struct RunningServer {
    // This has to stay above `child`: members are initialised in the order they are declared, and
    // the child is constructed with this path.
    std::filesystem::path out_dir;
    testing::ChildProgram child;
    int port = 0;
    std::string join;
    std::string key;

    // Construction starts the process and then waits for its printed start, so a finished object
    // has a port to connect to. A second server of the same lesson needs another `name`; otherwise
    // its start would be looked for in the folder that holds the first one's output.
    RunningServer(const Lesson& lesson, const std::string& name)
        : out_dir(make_dir(lesson, name)), child(lesson.run(), out_dir) {
        const testing::ServerStart printed = testing::await_server_start(out_dir);
        port = printed.port;
        join = printed.join;
        key = printed.key;
    }
    // Static, because it runs in the initialiser list before any member exists. A folder that is
    // already there is no error for create_directories.
    static std::filesystem::path make_dir(const Lesson& lesson, const std::string& name) {
        const auto dir = lesson.dir.path() / name;
        std::filesystem::create_directories(dir);
        return dir;
    }
    // Each call makes a new client, so threads share no connection. The five-second read timeout
    // suits requests answered at once; callers that expect to be held raise it to 30 seconds.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(5, 0);
        return c;
    }
    // A request without any HTTP answer gives -1, which equals no status a test expects, so a dead
    // server shows up as a failed comparison and not as a null dereference.
    int post(const std::string& body) const {
        auto answer = client().Post("/api/result", body, "application/json");
        return answer ? answer->status : -1;
    }
    // dump() throws on text that is not UTF-8, so a body with broken bytes has to be written by
    // hand and given to post() directly.
    int send(const std::string& pass, const std::string& code, const std::string& row) const {
        return post(nlohmann::json{{"pass", pass}, {"join", code}, {"row", row}}.dump());
    }
    // Takes the whole note as JSON, so a test can spoil a single field of a good note before
    // sending it.
    int progress(const nlohmann::json& note) const {
        auto answer = client().Post("/api/progress", note.dump(), "application/json");
        return answer ? answer->status : -1;
    }
    // The dashboard's session, opened with the printed key.
    httplib::Headers session() const {
        // The client does not follow redirects unless told to, so the 303 itself is seen here,
        // together with the cookie it sets.
        const auto opened = client().Get("/tanar?kulcs=" + key);
        EXPECT_TRUE(opened && opened->status == 303);
        if (!opened) return {};
        const std::string cookie = opened->get_header_value("Set-Cookie");
        // Keeps the name=value part and drops the attributes: "a=b; HttpOnly" becomes "a=b".
        // Without a semicolon find() gives npos, and substr() then takes the whole text.
        return {{"Cookie", cookie.substr(0, cookie.find(';'))}};
    }
};

// Opens the database file from the test's own process, in some tests while the server is still
// running on it, so it shows what has reached the file and not what the server says it stored.
std::vector<StoredResult> stored(const Lesson& lesson) {
    return ResultsStore(lesson.store()).results();
}

TEST(ServerProgram, ServesThePageWithHashedWordsAndStoresEachGoodResultOnce) {
    Lesson lesson;
    RunningServer server(lesson, "first");
    ASSERT_FALSE(server.join.empty());

    const auto page = server.client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("RESTART_WORD_HASH = $argon2id$"), std::string::npos) << page->body;
    EXPECT_NE(page->body.find("QUIT_WORD_HASH = $argon2id$"), std::string::npos);
    EXPECT_NE(page->body.find("VOID_WORD_HASH = $argon2id$"), std::string::npos);
    // The word for VOID_WORD is missing from the list of words checked below, so its plain form is
    // looked for here.
    EXPECT_EQ(page->body.find("semmiseholnap"), std::string::npos);
    EXPECT_NE(page->body.find("LOCK = true"), std::string::npos);
    EXPECT_NE(page->body.find("CLASS = 7.b"), std::string::npos);
    // The page gets the join code as JSON text, in the form in which it must come back in the
    // "join" field of each result.
    EXPECT_NE(page->body.find("\"join\":\"" + server.join + "\""), std::string::npos);
    EXPECT_NE(page->body.find("<script>drill()</script>"), std::string::npos);
    // "hoxa" stands in the settings block of page.html itself. Its absence shows that the old
    // block was replaced and not merely added to.
    for (std::string_view word : {RESTART, QUIT, std::string_view("hoxa")}) {
        EXPECT_EQ(page->body.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    // The page may send its results back to where it came from, and nowhere else.
    EXPECT_NE(page->body.find("default-src 'none'; connect-src 'self'"), std::string::npos);

    EXPECT_EQ(server.send(PASS, server.join, ROW), 200);
    EXPECT_EQ(server.send(PASS, server.join, ROW), 200);  // a retried send changes nothing

    // This id appears in refused cases alone, so any row stored under it would raise the count
    // checked after the loop.
    const std::string other_pass = "b1b2c3d4e5f6a7b8c9d0";
    const std::string other_row = "2026-12-23T09:41:05,Győző,3,00:05:12,4,30,no,He Au H,7.b\r\n";
    // A pass without errors has an empty cell for its wrong symbols, hence the two commas in a
    // row.
    const std::string markup = "2026-12-23T09:45:00,<script>x</script>,0,00:02:00,5,30,no,,7.b\r\n";
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    // This body is acceptable as it stands. The oversized case puts 65536 spaces before it, which
    // JSON allows, so length is the one reason left to refuse it.
    const nlohmann::json good{{"pass", other_pass}, {"join", server.join}, {"row", other_row}};
    // The statuses tell the reasons apart: 400 for a body or field of the wrong form, 403 for an
    // unknown join code, 409 for a pass id already stored with another row, 413 for size and 422
    // for a row that cannot be read. The cut row is "2026-12-23T09:41:05,", its first 20
    // characters. In the broken name, \xC3 opens a two-byte character that the comma then cuts
    // short. The last case is accepted and adds the second row.
    const std::vector<Case> cases = {
        {"not JSON", "{\"pass\":", 400},
        {"a JSON array", "[1,2]", 400},
        {"no join code", nlohmann::json{{"pass", other_pass}, {"row", other_row}}.dump(), 400},
        {"a join code of no lesson",
         nlohmann::json{{"pass", other_pass}, {"join", "ZZZZ99"}, {"row", other_row}}.dump(), 403},
        {"a pass id of the wrong form",
         nlohmann::json{{"pass", "x"}, {"join", server.join}, {"row", other_row}}.dump(), 400},
        {"a row cut off",
         nlohmann::json{{"pass", other_pass}, {"join", server.join}, {"row", ROW.substr(0, 20)}}
             .dump(),
         422},
        {"a name not UTF-8",
         "{\"pass\":\"" + other_pass + "\",\"join\":\"" + server.join +
             "\",\"row\":\"2026-12-23T09:41:05,G\xC3,2,00:05:12,4,30,no,He,7.b\\r\\n\"}",
         400},
        {"the row as a number",
         nlohmann::json{{"pass", other_pass}, {"join", server.join}, {"row", 5}}.dump(), 400},
        {"another row under a stored pass id",
         nlohmann::json{{"pass", PASS}, {"join", server.join}, {"row", other_row}}.dump(), 409},
        {"a body over the limit", std::string(64 * 1024, ' ') + good.dump(), 413},
        {"a name with markup",
         nlohmann::json{{"pass", "c1b2c3d4e5f6a7b8c9d0"}, {"join", server.join}, {"row", markup}}
             .dump(),
         200},
    };
    for (const Case& c : cases) EXPECT_EQ(server.post(c.body), c.status) << c.what;

    const auto rows = stored(lesson);
    // One row for PASS in spite of the repeated send, and one for the name with markup; the
    // refused bodies left nothing. Stopping here on a wrong count keeps the indexing below in
    // range.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].pass_id, PASS);
    EXPECT_EQ(rows[0].csv, ROW);
    EXPECT_EQ(rows[0].lesson, server.join);
    EXPECT_EQ(rows[1].name, "<script>x</script>");

    // SIGTERM ends it cleanly.
    ASSERT_EQ(::kill(server.child.pid(), SIGTERM), 0);
    // An exit code of 0 shows that the server handled the signal and shut down by itself. The
    // complete output is checked after this, since the words must not have been printed either.
    const auto result = server.child.finish(20s);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("ended"), std::string::npos) << result.out;
    for (std::string_view word : {RESTART, QUIT}) {
        EXPECT_EQ(result.out.find(word), std::string::npos);
        EXPECT_EQ(result.err.find(word), std::string::npos);
    }

    // --report and --html read the store as they read a results file.
    testing::ProgramRun report;
    // The server has ended by now, so the report works from the file alone.
    report.arguments = {"--report", lesson.store().string(), "--html",
                        (lesson.dir.path() / "report.html").string()};
    const auto summary = testing::run_program(report, lesson.dir.path());
    EXPECT_EQ(summary.exit_code, 0) << summary.err;
    EXPECT_NE(summary.out.find("Győző"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("Passes: 2"), std::string::npos) << summary.out;
    // Rows that cannot be read are reported on the error stream, so its being empty shows that
    // both rows were read, the one with the empty cell included.
    EXPECT_EQ(summary.err, "");
    const std::string html = testing::read_file(lesson.dir.path() / "report.html");
    EXPECT_NE(html.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<script>x</script>"), std::string::npos);
    // A database that is no store is refused with its name, and left as it was.
    const auto other = lesson.dir.path() / "other.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    // SQLite writes a database's header with the first change, so the table is what makes this a
    // real database. The refusal then has to come from what the file holds and not from its being
    // unreadable.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    report.arguments = {"--report", other.string()};
    const auto refused = testing::run_program(report, lesson.dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(
        refused.err.find(other.string() + ": the file is a database, but not a results store"),
        std::string::npos)
        << refused.err;
}

// The bytes of a gzip stream unpacked, or nothing when they are not one whole stream.
std::optional<std::string> gunzipped(const std::string& bytes) {
    // Zeroing the struct leaves the allocator pointers null, which makes zlib use its own
    // allocator; inflateInit2 reads them.
    z_stream stream{};
    // 15 is the largest window, 32 KiB, and adding 16 makes zlib accept the gzip wrapper alone, so
    // a bare zlib or deflate stream fails here as it would for a browser told "gzip".
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
    std::string out;
    // zlib's input pointer is not const, though inflate does not write through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int step = Z_OK;
    // Each round offers a fresh 64 KiB of output. Z_OK means there may be more; the end of the
    // stream, corrupt data and input that runs out early each give another code, so a truncated
    // stream cannot loop for ever.
    while (step == Z_OK) {
        char buffer[65536];
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        step = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the space left unused: with 536 of 65536 bytes left, 65000 are appended.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    // Anything but a proper end is refused, and so are bytes left over after it, as the answer
    // must be one gzip stream and nothing more.
    if (step != Z_STREAM_END || stream.avail_in != 0) return std::nullopt;
    return out;
}

TEST(ServerProgram, SendsThePageGzippedToABrowserThatTakesItAndEveryOtherAnswerAsItIs) {
    Lesson lesson;
    RunningServer server(lesson, "gzip");
    auto client = server.client();
    client.set_decompress(false);  // the bytes as they came
    // This uncompressed answer is the reference: the later answers, unpacked where needed, must
    // equal it byte for byte, so the page may not change from one request to the next.
    const auto plain = client.Get("/", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->status, 200);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_NE(plain->body.find("\"join\":\"" + server.join + "\""), std::string::npos);
    // What each browser is sent, by the encodings it takes.
    const struct {
        const char* accepted;
        bool gzip;
    } cases[] = {
        {"gzip, deflate, br, zstd", true},  // as Chromium asks
        {"gzip", true},
        {"br;q=1.0, gzip;q=0.8", true},
        {"br", false},
        {"gzip;q=0, br", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto page = client.Get("/", {{"Accept-Encoding", c.accepted}});
        ASSERT_TRUE(page) << c.accepted;
        EXPECT_EQ(page->status, 200);
        // Expected on the plain answers as well: without it a cache could hand the gzipped page to
        // a browser that did not ask for it.
        EXPECT_EQ(page->get_header_value("Vary"), "Accept-Encoding");
        if (c.gzip) {
            EXPECT_EQ(page->get_header_value("Content-Encoding"), "gzip") << c.accepted;
            EXPECT_LT(page->body.size(), plain->body.size()) << c.accepted;
            // An answer that is not one whole gzip stream gives nullopt, which is unequal to any
            // body, so it fails here without a check of its own.
            EXPECT_EQ(gunzipped(page->body), plain->body) << c.accepted;
        } else {
            EXPECT_FALSE(page->has_header("Content-Encoding")) << c.accepted;
            EXPECT_EQ(page->body, plain->body) << c.accepted;
        }
    }
    // The other answers are small, or made for one request: none is compressed, whatever
    // the browser takes.
    const httplib::Headers browser = {{"Accept-Encoding", "gzip, deflate, br, zstd"}};
    // Within this test `stored` is the HTTP answer and hides the function of that name.
    const auto stored =
        client.Post("/api/result", browser,
                    nlohmann::json{{"pass", PASS}, {"join", server.join}, {"row", ROW}}.dump(),
                    "application/json");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    EXPECT_EQ(stored->body, R"({"stored":true})");
    // An empty object is good JSON without the needed fields, so this reaches the check of the
    // fields and not a parse error.
    const auto refused = client.Post("/api/result", browser, "{}", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(nlohmann::json::parse(refused->body, nullptr, false).value("error", ""), "malformed");
    for (const char* path : {"/tanar/tanar.js", "/tanar/stilus.css", "/tanar", "/nincs-ilyen"}) {
        const auto answer = client.Get(path, browser);
        ASSERT_TRUE(answer) << path;
        EXPECT_FALSE(answer->has_header("Content-Encoding")) << path;
        // A header set twice would be sent twice, which a lookup of its value would not show, so
        // the values are counted.
        EXPECT_EQ(answer->get_header_value_count("Content-Type"), 1u) << path;
        EXPECT_EQ(std::to_string(answer->body.size()), answer->get_header_value("Content-Length"))
            << path;
    }
}

TEST(ServerProgram, TheDashboardOpensOnlyWithTheKeyAndShowsEachResultAsItArrives) {
    Lesson lesson;
    RunningServer server(lesson, "first");
    ASSERT_FALSE(server.key.empty());
    auto client = server.client();
    // No key, a wrong key, a made-up session: the locked page, nothing of the lesson.
    for (const char* path :
         {"/tanar", "/tanar?kulcs=0123", "/tanar/api/eredmenyek", "/tanar/eredmenyek.csv"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 403) << path;
        EXPECT_EQ(answer->body.find(server.join), std::string::npos) << path;
    }
    EXPECT_EQ(client.Get("/tanar", {{"Cookie", "zumplek_tanar=" + std::string(64, 'a')}})->status,
              403);

    const auto opened = client.Get("/tanar?kulcs=" + server.key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, 303);
    // The redirect leads to the address without the key, so the key does not stay in the browser's
    // address bar; from here on the cookie opens the dashboard.
    EXPECT_EQ(opened->get_header_value("Location"), "/tanar");
    const std::string cookie = opened->get_header_value("Set-Cookie");
    // HttpOnly keeps the cookie from scripts, and SameSite=Strict keeps the browser from sending
    // it with requests that other sites start.
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    const std::string session = cookie.substr(0, cookie.find(';'));
    const httplib::Headers with_session = {{"Cookie", session}};

    const auto page = client.Get("/tanar", with_session);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    // Read from the page because a dashboard has no other source for it here; it is needed below
    // to end the lesson.
    const auto token = testing::token_after(page->body, "data-csrf=\"", testing::is_hex_digit);
    ASSERT_TRUE(token);
    EXPECT_EQ(page->body.find(server.key), std::string::npos);

    // A request for newer results is answered as soon as a pupil's result is stored.
    const std::string markup = "2026-12-23T09:45:00,<b>Bea</b>,1,00:02:00,5,30,no,He,7.b\r\n";
    // The follower thread fills this in and the test reads it after join(), so it needs no lock.
    std::optional<httplib::Result> held;
    auto started = std::chrono::steady_clock::now();
    std::thread follower([&] {
        auto other = server.client();
        // The server may hold this request, and the usual five seconds could cut it off.
        other.set_read_timeout(30, 0);
        held.emplace(other.Get("/tanar/api/eredmenyek?after=0", with_session));
    });
    // Gives the follower's request time to reach the server, so that it is waiting when the result
    // is sent.
    std::this_thread::sleep_for(200ms);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(server.send(PASS, server.join, markup), 200);
    follower.join();
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_LT(shown - sent, 1s);
    EXPECT_GT(shown - started, 150ms);  // it was held until the result came
    ASSERT_TRUE(held && *held);
    const auto state = nlohmann::json::parse((*held)->body);
    EXPECT_EQ(state["join"], server.join);
    ASSERT_EQ(state["results"].size(), 1U);
    EXPECT_EQ(state["results"][0]["name"], "<b>Bea</b>");  // text, escaped by the page
    EXPECT_EQ(state["results"][0]["mark"], 5);
    EXPECT_EQ(state["results"][0]["time"], "00:02:00");

    const auto csv = client.Get("/tanar/eredmenyek.csv", with_session);
    ASSERT_TRUE(csv);
    // The text up to the first \r\n is the heading, and the 2 steps over that line end. What
    // remains must be exactly the one stored row, with its own \r\n.
    EXPECT_EQ(csv->body.substr(csv->body.find("\r\n") + 2), markup);

    // Ending the lesson needs the session's CSRF token; then the old code is refused.
    EXPECT_EQ(client.Post("/tanar/api/ora-vege", with_session, "", "text/plain")->status, 403);
    httplib::Headers with_token = with_session;
    // Headers is a multimap, so another emplace would add a second token beside the wrong one.
    // That is why with_token is copied afresh from with_session before the right token goes in.
    with_token.emplace("X-CSRF-Token", std::string(64, '0'));
    EXPECT_EQ(client.Post("/tanar/api/ora-vege", with_token, "", "text/plain")->status, 403);
    with_token = with_session;
    with_token.emplace("X-CSRF-Token", *token);
    const auto ended = client.Post("/tanar/api/ora-vege", with_token, "", "text/plain");
    ASSERT_TRUE(ended);
    ASSERT_EQ(ended->status, 200);
    const std::string next = nlohmann::json::parse(ended->body)["join"];
    EXPECT_NE(next, server.join);
    // The same pass id is sent under both codes. The refusal under the old one must store nothing,
    // or the send under the new one would not be a first send.
    EXPECT_EQ(server.send("d1b2c3d4e5f6a7b8c9d0", server.join, ROW), 403);
    EXPECT_EQ(server.send("d1b2c3d4e5f6a7b8c9d0", next, ROW), 200);
    // The page has to carry the new code without a restart, since pupils who open it from now on
    // belong to the new lesson.
    EXPECT_NE(client.Get("/")->body.find("\"join\":\"" + next + "\""), std::string::npos);

    // A held request does not keep the server from ending.
    std::thread waiting([&] {
        auto other = server.client();
        other.set_read_timeout(30, 0);
        // Far fewer than 999 results exist, so nothing is newer and the request stays waiting.
        other.Get("/tanar/api/eredmenyek?after=999", with_session);
    });
    std::this_thread::sleep_for(200ms);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(server.child.pid(), SIGTERM), 0);
    EXPECT_EQ(server.child.finish(20s).exit_code, 0);
    // The limit is well below the 30 seconds the client would wait, so the server itself must let
    // go of the request.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
    waiting.join();
}

// Where each pupil stands reaches the dashboard as it changes, from memory alone: a note is read
// strictly, the teacher's plain word as a name goes no further, a pass leaves the board when
// its result is stored, and a flood from one machine is cut short while the server goes on.
TEST(ServerProgram, ProgressReachesTheDashboardAndNeverTheStore) {
    Lesson lesson;
    RunningServer server(lesson, "first");
    const httplib::Headers session = server.session();
    // Each poll has its own client, so it can run in the follower thread as well as here. Without
    // an answer it fails the test and returns null JSON.
    const auto poll = [&](const std::string& query) {
        auto other = server.client();
        other.set_read_timeout(30, 0);
        const auto answer = other.Get("/tanar/api/eredmenyek?" + query, session);
        EXPECT_TRUE(answer && answer->status == 200);
        return answer ? nlohmann::json::parse(answer->body) : nlohmann::json();
    };
    const std::string cili = "c1b2c3d4e5f6a7b8c9d0";
    const auto note = [&](const std::string& pass, const std::string& name, int question,
                          int errors) {
        return nlohmann::json{{"join", server.join},
                              {"pass", pass},
                              {"name", name},
                              {"question", question},
                              {"errors", errors}};
    };

    const auto first = poll("after=0&progress=-1");  // a new dashboard is answered at once
    EXPECT_TRUE(first["pupils"].empty());
    // Sent back as `progress`, this number tells the server what the dashboard has already seen,
    // so the next request waits until the board changes.
    const auto version = first["progress"].get<std::int64_t>();
    // The summary is the report page's: the marks chart, the elements' table.
    EXPECT_NE(first["summary"].get<std::string>().find("<svg class=\"marks\""), std::string::npos);

    // A note wakes a waiting dashboard at once.
    nlohmann::json woken;
    // `woken` is written in the thread and must not be read before join().
    std::thread follower([&] { woken = poll("after=0&progress=" + std::to_string(version)); });
    std::this_thread::sleep_for(200ms);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(server.progress(note(cili, "<i>Cili</i>", 3, 1)), 200);
    follower.join();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
    ASSERT_EQ(woken["pupils"].size(), 1U);
    EXPECT_EQ(woken["pupils"][0]["name"], "<i>Cili</i>");  // text, escaped by the page
    EXPECT_EQ(woken["pupils"][0]["question"], 3);
    EXPECT_EQ(woken["pupils"][0]["errors"], 1);
    // A small quiet_ms shows that the count began with the note just sent.
    EXPECT_LT(woken["pupils"][0]["quiet_ms"].get<std::int64_t>(), 1000);

    // Refused: another lesson, a note that is no note, too large a body.
    nlohmann::json other_lesson = note(cili, "Cili", 4, 1);
    other_lesson["join"] = "ZZZZZZ";
    EXPECT_EQ(server.progress(other_lesson), 403);
    // Differs from an acceptable note in its count of errors alone: 9 at question 4.
    EXPECT_EQ(server.progress(note(cili, "Cili", 4, 9)), 400);
    EXPECT_EQ(server.progress(note(cili, std::string(2000, 'a'), 4, 1)), 413);
    // The quit word typed as a name is the teacher's, and is kept nowhere.
    EXPECT_EQ(server.progress(note("e1b2c3d4e5f6a7b8c9d0", std::string(QUIT), 0, 0)), 200);
    const auto now = poll("after=0&progress=-1");
    ASSERT_EQ(now["pupils"].size(), 1U);
    // Still question 3: the refused notes, all sent for question 4, changed nothing.
    EXPECT_EQ(now["pupils"][0]["question"], 3);
    EXPECT_EQ(now.dump().find(QUIT), std::string::npos);

    // Her result is stored: she leaves the board and shows among the results.
    const std::string row = "2026-12-23T09:45:00,<i>Cili</i>,1,00:02:00,5,30,no,He,7.b\r\n";
    // The pass id ties the result to the notes sent before it, and that is how the server knows
    // whom to take off the board.
    EXPECT_EQ(server.send(cili, server.join, row), 200);
    const auto finished = poll("after=0&progress=-1");
    EXPECT_TRUE(finished["pupils"].empty());
    ASSERT_EQ(finished["results"].size(), 1U);
    EXPECT_EQ(finished["results"][0]["pass"], cili);
    // A late note of a finished pass does not bring her back as working.
    EXPECT_EQ(server.progress(note(cili, "<i>Cili</i>", 5, 1)), 200);
    EXPECT_TRUE(poll("after=0&progress=-1")["pupils"].empty());

    // The printable report is the page --html writes, in a sandbox, names escaped.
    EXPECT_EQ(server.client().Get("/tanar/jelentes")->status, 403);
    const auto report = server.client().Get("/tanar/jelentes", session);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 200);
    EXPECT_NE(report->get_header_value("Content-Security-Policy").find("sandbox"),
              std::string::npos);
    EXPECT_NE(report->body.find("&lt;i&gt;Cili&lt;/i&gt;"), std::string::npos);
    EXPECT_EQ(report->body.find("<i>Cili"), std::string::npos);
    // The dashboard's page holds the address and its QR code.
    const auto page = server.client().Get("/tanar", session);
    ASSERT_TRUE(page);
    // The address must hold the port that was really opened, not the 0 from the settings.
    EXPECT_NE(page->body.find("http://127.0.0.1:" + std::to_string(server.port) + "/"),
              std::string::npos);
    EXPECT_NE(page->body.find("<svg xmlns="), std::string::npos);

    // A flood of notes, each a new pass: most are refused at once, the board stays small, the
    // pupils' page is served all along, and nothing is stored.
    int refused = 0;
    auto flooder = server.client();
    for (int i = 0; i < 400; ++i) {
        char pass[32];
        // "flood" and 15 digits make an id of 20 characters, such as flood000000000000007 for 7,
        // so each note has an acceptable id of its own and looks like a new pupil.
        std::snprintf(pass, sizeof pass, "flood%015d", i);
        const auto answer =
            flooder.Post("/api/progress", note(pass, "x", 1, 0).dump(), "application/json");
        ASSERT_TRUE(answer);
        refused += answer->status == 429 ? 1 : 0;
    }
    // More than 300 of the 400 notes refused means that fewer than 100 got through.
    EXPECT_GT(refused, 300);
    EXPECT_EQ(server.client().Get("/")->status, 200);
    EXPECT_LE(poll("after=0&progress=-1")["pupils"].size(), 64U);
    const auto rows = stored(lesson);
    ASSERT_EQ(rows.size(), 1U);
    // The one stored row is Cili's result; neither the notes nor the flood added any.
    EXPECT_EQ(rows[0].pass_id, cili);
    ASSERT_EQ(::kill(server.child.pid(), SIGTERM), 0);
    EXPECT_EQ(server.child.finish(20s).exit_code, 0);
}

TEST(ServerProgram, AKilledServerKeepsEveryConfirmedRowAndItsLesson) {
    Lesson lesson;
    std::string join;
    {
        RunningServer server(lesson, "first");
        join = server.join;
        // The 200 is the server's promise that the row is kept. SIGKILL cannot be caught, so
        // whatever was not written before the answer would be lost.
        ASSERT_EQ(server.send(PASS, join, ROW), 200);
        ASSERT_EQ(::kill(server.child.pid(), SIGKILL), 0);
        // Waits for the killed process before the second server opens the same store. The exit
        // code is not checked, since the process did not end by itself.
        server.child.finish(20s);
    }
    RunningServer again(lesson, "again");
    // The lesson goes on, so a page that still holds its code sends its outbox to it.
    EXPECT_EQ(again.join, join);
    // A page that missed the first answer would send its row again; the restarted server must
    // recognise it, so the store below still has one row.
    EXPECT_EQ(again.send(PASS, join, ROW), 200);
    const auto rows = stored(lesson);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].csv, ROW);
    // SIGINT has to end the server as cleanly as SIGTERM does in the other tests.
    ASSERT_EQ(::kill(again.child.pid(), SIGINT), 0);
    EXPECT_EQ(again.child.finish(20s).exit_code, 0);
}

TEST(ServerProgram, RefusesToStartWithoutItsPageOrItsAddress) {
    Lesson lesson;
    RunningServer first(lesson, "first");
    // With port 0 the second server would be given any free port and would start, so the check
    // below needs a real one.
    ASSERT_NE(first.port, 0);
    // The port is taken by the first server.
    const auto busy = testing::run_program(
        lesson.run({"--listen", "127.0.0.1:" + std::to_string(first.port)}), lesson.dir.path());
    EXPECT_EQ(busy.exit_code, 1);
    EXPECT_NE(busy.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.port)),
              std::string::npos)
        << busy.err;

    auto no_page = lesson.run();
    // Everything else in the setup stays good, and LISTEN asks for a free port again, so the page
    // is the one thing that can stop this start.
    no_page.environment["ZUMPLEK_PAGE"] = (lesson.dir.path() / "missing.html").string();
    no_page.program = testing::PROGRAM;
    const auto result = testing::run_program(no_page, lesson.dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("missing.html"), std::string::npos) << result.err;
    // A page that is not the browser edition's.
    no_page.environment["ZUMPLEK_PAGE"] = lesson.dir.write("other.html", "<html></html>").string();
    const auto other = testing::run_program(no_page, lesson.dir.path());
    EXPECT_EQ(other.exit_code, 1);
    EXPECT_NE(other.err.find("no settings block"), std::string::npos) << other.err;
}

}  // namespace
}  // namespace zumplek
