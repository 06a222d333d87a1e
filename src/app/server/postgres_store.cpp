#include "app/server/postgres_store.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/results/row_format.hpp"
#include "text/translation.hpp"

namespace zumplek {
namespace {

// The advisory lock that keeps two servers from making the schema or a lesson at once.
constexpr const char* LOCK = "SELECT pg_advisory_xact_lock(8437001)";

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// "postgresql://user:secret@host/db?password=secret" as "postgresql://user:***@host/db?
// password=***"; an address without a password as it is.
std::string without_password(std::string address) {
    const std::size_t scheme_end = address.find("://");
    if (scheme_end == std::string::npos) return address;
    const std::size_t user = scheme_end + 3;
    const std::size_t end = address.find_first_of("/@", user);  // the user part ends at '@'
    const std::size_t colon = address.find(':', user);
    if (end != std::string::npos && address[end] == '@' && colon != std::string::npos &&
        colon < end) {
        address = address.substr(0, colon + 1) + "***" + address.substr(end);
    }
    // The same as a parameter of the query.
    const std::size_t query = address.find('?');
    for (std::size_t at = query; at != std::string::npos; at = address.find('&', at + 1)) {
        constexpr std::string_view KEY = "password=";
        if (address.compare(at + 1, KEY.size(), KEY) != 0) continue;
        const std::size_t value = at + 1 + KEY.size();
        const std::size_t value_end = std::min(address.find('&', value), address.size());
        address.replace(value, value_end - value, "***");
    }
    return address;
}

}  // namespace

std::string shown_postgres_address(const std::string& address) {
    return without_password(address);
}

bool is_postgres_address(std::string_view text) {
    return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

PostgresStore::PostgresStore(std::string address)
    : address_(std::move(address)), shown_(without_password(address_)) {
    const std::lock_guard lock(mutex_);
    try {
        connect();
    } catch (...) {
        PQfinish(db_);  // a store refused leaves no connection open
        db_ = nullptr;
        throw;
    }
}

PostgresStore::~PostgresStore() {
    PQfinish(db_);
}

void PostgresStore::fail(const std::string& what) const {
    std::string cause = what;
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == ' ')) cause.pop_back();
    throw StoreError(shown_ + ": " + cause);
}

namespace {

// Runs `sql` with text parameters; the result, or nothing when the connection failed.
Result run(pg_conn* db, const char* sql, const std::vector<std::string>& parameters = {}) {
    std::vector<const char*> values;
    for (const std::string& p : parameters) values.push_back(p.c_str());
    return Result(PQexecParams(db, sql, static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
}

bool succeeded(const Result& r) {
    const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

}  // namespace

void PostgresStore::connect() {
    if (db_ != nullptr && PQstatus(db_) == CONNECTION_OK) return;
    PQfinish(db_);
    db_ = PQconnectdb(address_.c_str());
    if (db_ == nullptr || PQstatus(db_) != CONNECTION_OK) {
        const std::string why = db_ != nullptr ? PQerrorMessage(db_) : "out of memory";
        PQfinish(db_);
        db_ = nullptr;
        fail(why);
    }
    // Every commit waits until it is on the server's disk.
    run(db_, "SET synchronous_commit = on");
    const auto rollback = [&] { run(db_, "ROLLBACK"); };
    if (!succeeded(run(db_, "BEGIN")) || !succeeded(run(db_, LOCK))) fail(PQerrorMessage(db_));
    const Result has = run(db_, "SELECT to_regclass('zumplek_schema') IS NOT NULL");
    if (!succeeded(has)) {
        const std::string why = PQerrorMessage(db_);
        rollback();
        fail(why);
    }
    if (std::string_view(PQgetvalue(has.get(), 0, 0)) == "t") {
        const Result version = run(db_, "SELECT max(version) FROM zumplek_schema");
        const int found = succeeded(version) ? std::atoi(PQgetvalue(version.get(), 0, 0)) : 0;
        rollback();
        if (found > STORE_SCHEMA_VERSION) {
            fail(tr_fill("the store was made by a later version of the program (schema {version})",
                         {{"version", std::to_string(found)}}));
        }
        return;
    }
    if (!succeeded(Result(PQexec(db_, store_schema_1("BIGSERIAL PRIMARY KEY").c_str()))) ||
        !succeeded(run(db_, "COMMIT"))) {
        const std::string why = PQerrorMessage(db_);
        rollback();
        fail(why);
    }
}

void PostgresStore::put(WaitingPut& put) {
    queue_.put(put, [this](std::span<WaitingPut* const> batch) { commit(batch); });
}

void PostgresStore::commit(std::span<WaitingPut* const> batch) {
    const std::lock_guard lock(mutex_);
    connect();
    if (try_commit(batch)) return;
    // The server was restarted: the same batch once more on a new connection changes
    // nothing of what the first try did commit.
    connect();
    if (!try_commit(batch)) fail(PQerrorMessage(db_));
}

namespace {

// Texts as one PostgreSQL array literal: {"a","b \"c\""}.
std::string text_array(const std::vector<std::string_view>& items) {
    std::string out = "{";
    for (const std::string_view item : items) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (const char c : item) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace

bool PostgresStore::try_commit(std::span<WaitingPut* const> batch) {
    const auto give_up = [&] {
        if (PQstatus(db_) == CONNECTION_BAD) return false;
        const std::string why = PQerrorMessage(db_);
        run(db_, "ROLLBACK");
        fail(why);
    };
    // The batch's rows go in one statement, each pass id once; a pass id stored before (or
    // twice in the batch, or through another server) is looked up after it.
    const std::string received = local_date_time(std::time(nullptr));
    std::vector<std::string_view> columns[9];
    std::string errors = "{", marks = "{";
    std::set<std::string_view> seen;
    for (const WaitingPut* put : batch) {
        if (!seen.insert(put->pass_id).second) continue;
        const ReceivedRow& row = *put->row;
        columns[0].push_back(put->pass_id);
        columns[1].push_back(put->lesson);
        columns[2].push_back(received);
        columns[3].push_back(row.date_time);
        columns[4].push_back(row.name);
        columns[7].push_back(row.class_name);
        columns[8].push_back(row.csv);
        if (errors.size() > 1) errors += ',', marks += ',';
        errors += std::to_string(row.errors);
        marks += std::to_string(row.mark);
    }
    errors += '}';
    marks += '}';
    if (!succeeded(run(db_, "BEGIN"))) return give_up();
    const Result inserted = run(
        db_,
        "INSERT INTO zumplek_results (pass_id, lesson, received, date_time, name, errors, mark, "
        "class, csv_row) SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], "
        "$5::text[], $6::integer[], $7::integer[], $8::text[], $9::text[]) "
        "ON CONFLICT (pass_id) DO NOTHING RETURNING pass_id, sequence",
        {text_array(columns[0]), text_array(columns[1]), text_array(columns[2]),
         text_array(columns[3]), text_array(columns[4]), errors, marks, text_array(columns[7]),
         text_array(columns[8])});
    if (!succeeded(inserted)) return give_up();
    std::map<std::string, std::int64_t> stored;
    for (int i = 0; i < PQntuples(inserted.get()); ++i) {
        stored.emplace(PQgetvalue(inserted.get(), i, 0),
                       std::atoll(PQgetvalue(inserted.get(), i, 1)));
    }
    std::vector<std::string_view> to_find;
    std::vector<bool> found_stored(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        WaitingPut* put = batch[i];
        const auto it = stored.find(std::string(put->pass_id));
        if (it != stored.end() && it->second != 0) {
            put->answer = PutAnswer::stored;
            put->sequence = it->second;
            found_stored[i] = true;
            it->second = 0;  // a second send of it in the batch is looked up
        } else {
            to_find.push_back(put->pass_id);
        }
    }
    if (!to_find.empty()) {
        const Result found = run(db_,
                                 "SELECT pass_id, lesson, csv_row FROM zumplek_results WHERE "
                                 "pass_id = ANY($1::text[])",
                                 {text_array(to_find)});
        if (!succeeded(found)) return give_up();
        std::map<std::string, std::pair<std::string, std::string>> rows;
        for (int i = 0; i < PQntuples(found.get()); ++i) {
            rows[PQgetvalue(found.get(), i, 0)] = {PQgetvalue(found.get(), i, 1),
                                                   PQgetvalue(found.get(), i, 2)};
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (found_stored[i]) continue;
            WaitingPut* put = batch[i];
            const auto row = rows.find(std::string(put->pass_id));
            if (row == rows.end()) {
                run(db_, "ROLLBACK");
                fail("a result neither stored nor found: " + std::string(put->pass_id));
            }
            put->answer = row->second.first == put->lesson && row->second.second == put->row->csv
                              ? PutAnswer::already_stored
                              : PutAnswer::conflicts;
        }
    }
    // With synchronous_commit the rows are on the server's disk when COMMIT is answered.
    if (!succeeded(run(db_, "COMMIT"))) return give_up();
    return true;
}

std::string PostgresStore::current_lesson(const std::function<std::string()>& new_code) {
    const std::lock_guard lock(mutex_);
    connect();
    if (!succeeded(run(db_, "BEGIN")) || !succeeded(run(db_, LOCK))) fail(PQerrorMessage(db_));
    const Result open = run(db_,
                            "SELECT code FROM zumplek_lessons WHERE ended IS NULL "
                            "ORDER BY started DESC, code LIMIT 1");
    if (!succeeded(open)) {
        const std::string why = PQerrorMessage(db_);
        run(db_, "ROLLBACK");
        fail(why);
    }
    std::string code;
    if (PQntuples(open.get()) == 1) {
        code = PQgetvalue(open.get(), 0, 0);
    } else {
        for (;;) {
            code = new_code();
            const Result made = run(db_,
                                    "INSERT INTO zumplek_lessons (code, started) VALUES ($1, $2) "
                                    "ON CONFLICT (code) DO NOTHING RETURNING code",
                                    {code, local_date_time(std::time(nullptr))});
            if (!succeeded(made)) {
                const std::string why = PQerrorMessage(db_);
                run(db_, "ROLLBACK");
                fail(why);
            }
            if (PQntuples(made.get()) == 1) break;
        }
    }
    if (!succeeded(run(db_, "COMMIT"))) fail(PQerrorMessage(db_));
    return code;
}

std::string PostgresStore::end_lesson(std::string_view code,
                                      const std::function<std::string()>& new_code) {
    {
        const std::lock_guard lock(mutex_);
        connect();
        const Result ended = run(db_,
                                 "UPDATE zumplek_lessons SET ended = $2 WHERE code = $1 AND "
                                 "ended IS NULL",
                                 {std::string(code), local_date_time(std::time(nullptr))});
        if (!succeeded(ended)) fail(PQerrorMessage(db_));
    }
    return current_lesson(new_code);
}

std::vector<StoredResult> PostgresStore::results(std::optional<std::string_view> lesson,
                                                 std::int64_t after_sequence) {
    const std::lock_guard lock(mutex_);
    connect();
    const auto select = [&] {
        return lesson ? run(db_,
                            "SELECT pass_id, lesson, csv_row, name, errors, mark, sequence FROM "
                            "zumplek_results WHERE sequence > $1::bigint AND lesson = $2 ORDER "
                            "BY sequence",
                            {std::to_string(after_sequence), std::string(*lesson)})
                      : run(db_,
                            "SELECT pass_id, lesson, csv_row, name, errors, mark, sequence FROM "
                            "zumplek_results WHERE sequence > $1::bigint ORDER BY sequence",
                            {std::to_string(after_sequence)});
    };
    Result rows = select();
    if (!succeeded(rows) && PQstatus(db_) == CONNECTION_BAD) {
        connect();  // the server was restarted
        rows = select();
    }
    if (!succeeded(rows)) fail(PQerrorMessage(db_));
    std::vector<StoredResult> out;
    for (int i = 0; i < PQntuples(rows.get()); ++i) {
        const auto text = [&](int column) {
            return std::string(PQgetvalue(rows.get(), i, column));
        };
        out.push_back({text(0), text(1), text(2), text(3), std::atoi(PQgetvalue(rows.get(), i, 4)),
                       std::atoi(PQgetvalue(rows.get(), i, 5)),
                       std::atoll(PQgetvalue(rows.get(), i, 6))});
    }
    return out;
}

}  // namespace zumplek
