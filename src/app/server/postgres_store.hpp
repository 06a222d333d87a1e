// The class server's store on a PostgreSQL server (RESULTS_DB = postgresql://...), through
// libpq, with the schema of the SQLite store. Several class servers may share one database:
// they share its lessons and each sees the rows of all. A lost connection is opened again on
// the next call.
#pragma once

#include <mutex>
#include <string>

#include "app/server/results_store.hpp"

struct pg_conn;

namespace zumplek {

// Whether the text names a PostgreSQL database (postgresql://... or postgres://...).
bool is_postgres_address(std::string_view text);

// The address with its password (if any) left out, for messages.
std::string shown_postgres_address(const std::string& address);

class PostgresStore final : public Store {
public:
    // Connects and makes (or checks) the schema; `address` is libpq's connection URI.
    explicit PostgresStore(std::string address);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    using Store::put;
    void put(WaitingPut& put) override;
    std::string current_lesson(const std::function<std::string()>& new_code) override;
    std::string end_lesson(std::string_view code,
                           const std::function<std::string()>& new_code) override;
    std::vector<StoredResult> results(std::optional<std::string_view> lesson = {},
                                      std::int64_t after_sequence = 0) override;

    // The address without its password, for messages.
    const std::string& shown_address() const { return shown_; }

private:
    void connect();
    // Stores the batch in one transaction (CommitQueue::Commit).
    void commit(std::span<WaitingPut* const> batch);
    // The same on the connection as it is; false when the connection was lost on the way.
    bool try_commit(std::span<WaitingPut* const> batch);
    [[noreturn]] void fail(const std::string& what) const;

    std::string address_;
    std::string shown_;
    pg_conn* db_ = nullptr;
    std::mutex mutex_;
    CommitQueue queue_;
};

}  // namespace zumplek
