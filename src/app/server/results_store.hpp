// The class server's store of results: one SQLite database (WAL, synchronous=FULL) with a
// versioned schema, one row per pass id. A row is stored once: the same pass id sent again
// with the same row changes nothing, and with another row is refused. put() returns only after
// the row is committed to disk.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/server/commit_queue.hpp"
#include "app/server/received_row.hpp"

struct sqlite3;

namespace zumplek {

// The schema this program writes; a store of a later version is refused, an earlier one is
// brought up to it.
inline constexpr int STORE_SCHEMA_VERSION = 1;

// The statements that make the schema of version 1 in an empty database, the same in SQLite
// and PostgreSQL but for the type of the rows' sequence column (`sequence_type`: it numbers
// the rows in the order they were stored).
std::string store_schema_1(std::string_view sequence_type);

// One stored result.
struct StoredResult {
    std::string pass_id;
    std::string lesson;
    std::string csv;  // the row as the results file holds it, ending with CRLF
    std::string name;
    int errors = 0;
    int mark = 0;
    std::int64_t sequence = 0;  // rises with every row stored
};

// Whether the file begins as every SQLite database does (a store, or another database).
bool looks_like_database(const std::filesystem::path& file);

// What the class server keeps its results in: SQLite (ResultsStore) or PostgreSQL
// (postgres_store.hpp), with the same schema. Every call throws StoreError when the store
// cannot do it.
class Store {
public:
    virtual ~Store() = default;

    // Stores the row of one pass in its lesson; returns once it is committed. Rows put while
    // another commit is going on are committed together in the next transaction.
    PutAnswer put(std::string_view pass_id, std::string_view lesson, const ReceivedRow& row) {
        WaitingPut waiting{pass_id, lesson, &row};
        put(waiting);
        return waiting.answer;
    }
    // The same, with the answer and the stored row's sequence filled in.
    virtual void put(WaitingPut& put) = 0;

    // The join code of the lesson going on: the newest one not ended, or a new one made with
    // `new_code` (called until it gives a code no lesson has had) when there is none. A lesson
    // outlives a restart of the server, so that pages still holding its code can send, and
    // servers sharing a store share it.
    virtual std::string current_lesson(const std::function<std::string()>& new_code) = 0;

    // Ends the lesson `code` and begins a new one; returns the new one's code.
    virtual std::string end_lesson(std::string_view code,
                                   const std::function<std::string()>& new_code) = 0;

    // The rows of one lesson (or of all, with no lesson) stored after `after_sequence`, oldest
    // first.
    virtual std::vector<StoredResult> results(std::optional<std::string_view> lesson = {},
                                              std::int64_t after_sequence = 0) = 0;

    // Every row in the results file's form, header first, oldest first: the native CSV.
    void export_csv(const std::function<void(std::string_view)>& write);
};

class ResultsStore final : public Store {
public:
    // Opens (or makes, readable by its owner only) the store at `file`.
    explicit ResultsStore(const std::filesystem::path& file);
    ~ResultsStore() override;
    ResultsStore(const ResultsStore&) = delete;
    ResultsStore& operator=(const ResultsStore&) = delete;

    using Store::put;
    void put(WaitingPut& put) override;
    std::string current_lesson(const std::function<std::string()>& new_code) override;
    std::string end_lesson(std::string_view code,
                           const std::function<std::string()>& new_code) override;
    std::vector<StoredResult> results(std::optional<std::string_view> lesson = {},
                                      std::int64_t after_sequence = 0) override;

    const std::filesystem::path& file() const { return file_; }

private:
    void execute(const char* sql) const;
    // Stores the batch in one transaction (CommitQueue::Commit).
    void commit(std::span<WaitingPut* const> batch);
    // Opens the store, makes its schema or checks its version; throws StoreError.
    void open();
    [[noreturn]] void fail(const std::string& what) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    mutable std::mutex mutex_;
    CommitQueue queue_;
};

}  // namespace zumplek
