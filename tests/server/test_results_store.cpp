// The class server's store and its check of a sent row, on real SQLite files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/results/csv_reader.hpp"
#include "app/results/row_format.hpp"
#include "app/server/received_row.hpp"
#include "app/server/results_store.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

const std::string GOOD = "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,no,He Au,7.b\r\n";
constexpr std::string_view PASS = "a1b2c3d4e5f6a7b8c9d0";
constexpr std::string_view LESSON = "K7QM2X";

ReceivedRow good_row(const std::string& csv = GOOD) {
    auto checked = checked_row(csv);
    EXPECT_TRUE(std::holds_alternative<ReceivedRow>(checked))
        << csv << ": "
        << (std::holds_alternative<std::string>(checked) ? std::get<std::string>(checked)
                                                         : std::string());
    return std::get<ReceivedRow>(checked);
}

std::string sql_text(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        if (text != nullptr) out = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

void run_sql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(ReceivedRow, TakesOnlyRowsAsTheProgramWritesThem) {
    // Each of these is refused; the good row beside them is taken.
    const std::vector<std::string> refused = {
        "",
        "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,no,He Au,7.b",         // no line end
        "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,no,He Au\r\n",         // no class cell
        "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,no,He Au,7.b,x\r\n",   // a cell too many
        "2026-12-23 09:41:05,Győző,2,00:05:12,4,30,no,He Au,7.b\r\n",     // the date's form
        "2026-12-23T09:41:05,Győző,31,00:05:12,4,30,no,He Au,7.b\r\n",    // errors out of range
        "2026-12-23T09:41:05,Győző,2,00:05:12,6,30,no,He Au,7.b\r\n",     // mark out of range
        "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,maybe,He Au,7.b\r\n",  // time_up
        "2026-12-23T09:41:05,Győző,2,00:05:12,4,30,no,He Xx,7.b\r\n",     // no such symbol
        "2026-12-23T09:41:05,Gy\xF6z\xF6,2,00:05:12,4,30,no,He,7.b\r\n",  // not UTF-8
        "2026-12-23T09:41:05,A\x01,2,00:05:12,4,30,no,He,7.b\r\n",        // a control character
        "2026-12-23T09:41:05,,2,00:05:12,4,30,no,He,7.b\r\n",             // no name
        "2026-12-23T09:41:05,=1+1,2,00:05:12,4,30,no,He,7.b\r\n",         // an unguarded formula
        "2026-12-23T09:41:05,\"Anna\",2,00:05:12,4,30,no,He,7.b\r\n",     // a needless quote
        GOOD + GOOD,                                                      // two rows
        "2026-12-23T09:41:05," + std::string(5000, 'a') + ",2,00:05:12,4,30,no,,7.b\r\n",
    };
    for (const std::string& row : refused) {
        EXPECT_TRUE(std::holds_alternative<std::string>(checked_row(row))) << row;
    }
    const ReceivedRow row = good_row();
    EXPECT_EQ(row.name, "Győző");
    EXPECT_EQ(row.errors, 2);
    EXPECT_EQ(row.mark, 4);
    EXPECT_EQ(row.class_name, "7.b");
    // Markup in a name is text like any other: it is escaped where it is shown.
    EXPECT_EQ(good_row("2026-12-23T09:41:05,<b>Anna</b>,0,00:01:00,5,30,no,,\r\n").name,
              "<b>Anna</b>");
    EXPECT_EQ(good_row("2026-12-23T09:41:05,\"'=1+1\",0,00:01:00,5,30,no,,\r\n").name, "=1+1");
}

TEST(ReceivedRow, PassIdsAndJoinCodes) {
    EXPECT_TRUE(is_pass_id(PASS));
    EXPECT_TRUE(is_pass_id("0123456789abcdef-_XY"));
    EXPECT_FALSE(is_pass_id("short"));
    EXPECT_FALSE(is_pass_id(std::string(65, 'a')));
    EXPECT_FALSE(is_pass_id("0123456789abcdef'; --"));
    EXPECT_TRUE(is_join_code(LESSON));
    EXPECT_FALSE(is_join_code("k7qm2x"));
    EXPECT_FALSE(is_join_code("ABC"));
    EXPECT_FALSE(is_join_code("ABCD EF"));
}

TEST(ResultsStore, StoresEachPassOnceAndRefusesAnotherRowUnderItsId) {
    testing::TempDir dir;
    const auto file = dir.path() / "zumplek.sqlite";
    {
        ResultsStore store(file);
        EXPECT_EQ(store.put(PASS, LESSON, good_row()), PutAnswer::stored);
        EXPECT_EQ(store.put(PASS, LESSON, good_row()), PutAnswer::already_stored);
        const std::string other = "2026-12-23T09:41:05,Győző,3,00:05:12,4,30,no,He Au H,7.b\r\n";
        EXPECT_EQ(store.put(PASS, LESSON, good_row(other)), PutAnswer::conflicts);
        EXPECT_EQ(store.put(PASS, "OTHER1", good_row()), PutAnswer::conflicts);
        EXPECT_EQ(store.put("b1b2c3d4e5f6a7b8c9d0", "OTHER1", good_row(other)), PutAnswer::stored);
    }
    // Opened again, as after a restart: the rows are there, once each.
    ResultsStore store(file);
    const auto lesson = store.results(LESSON);
    ASSERT_EQ(lesson.size(), 1U);
    EXPECT_EQ(lesson[0].pass_id, PASS);
    EXPECT_EQ(lesson[0].csv, GOOD);
    EXPECT_EQ(lesson[0].name, "Győző");
    EXPECT_EQ(store.results().size(), 2U);
    EXPECT_TRUE(store.results({}, store.results().back().sequence).empty());
    EXPECT_EQ(store.results({}, lesson[0].sequence).size(), 1U);

    // The export is a results file that the report reads row by row.
    std::string csv;
    store.export_csv([&](std::string_view piece) { csv += piece; });
    const auto rows = parse_csv(csv);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_TRUE(is_results_header(rows[0]));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(std::holds_alternative<ReportedPass>(pass_of(rows[i]))) << i;
    }
    EXPECT_EQ(csv.substr(RESULTS_HEADER.size(), GOOD.size()), GOOD);
}

TEST(ResultsStore, KeepsTheLessonGoingOnAcrossARestart) {
    testing::TempDir dir;
    const auto file = dir.path() / "zumplek.sqlite";
    std::vector<std::string> codes = {"AAAA11", "AAAA11", "BBBB22"};
    std::size_t next = 0;
    const auto new_code = [&] { return codes.at(next++); };
    std::string first;
    {
        ResultsStore store(file);
        first = store.current_lesson(new_code);
        EXPECT_EQ(first, "AAAA11");
        EXPECT_EQ(store.current_lesson(new_code), "AAAA11");
    }
    ResultsStore store(file);
    EXPECT_EQ(store.current_lesson(new_code), "AAAA11");
    // A new lesson never takes a code that an earlier one had.
    EXPECT_EQ(store.end_lesson(first, new_code), "BBBB22");
    EXPECT_EQ(store.current_lesson(new_code), "BBBB22");
    EXPECT_EQ(next, 3U);
}

TEST(ResultsStore, IsDurableAndVersioned) {
    testing::TempDir dir;
    const auto file = dir.path() / "zumplek.sqlite";
    { ResultsStore store(file); }
    EXPECT_EQ(sql_text(file, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sql_text(file, "SELECT version FROM zumplek_schema"), "1");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // A store of a later schema, and a database that is no store, are refused untouched.
    run_sql(file, "UPDATE zumplek_schema SET version = 2");
    try {
        ResultsStore later(file);
        ADD_FAILURE() << "a later schema was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("later version"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    const auto other = dir.path() / "other.sqlite";
    run_sql(other, "CREATE TABLE t (x)");
    EXPECT_THROW(ResultsStore{other}, StoreError);
    EXPECT_EQ(sql_text(other, "SELECT count(*) FROM sqlite_master"), "1");
    EXPECT_THROW(ResultsStore{dir.path() / "no-such-folder" / "zumplek.sqlite"}, StoreError);
    const auto not_database = dir.write("results.csv", GOOD);
    EXPECT_THROW(ResultsStore{not_database}, StoreError);
}

}  // namespace
}  // namespace zumplek
