/*
 * Keeps results and lessons in one SQLite file. The constructor opens it and either makes the
 * schema or checks the one it finds. A put goes through queue_ to commit, which answers a whole
 * batch in one transaction, while lessons and reads use the connection directly. mutex_ keeps
 * these uses of the connection apart, and failures leave as a StoreError naming the file.
 */
#include "app/server/results_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "app/results/row_format.hpp"
#include "text/translation.hpp"

namespace zumplek {
namespace {

// A prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare does not throw: the statement stays null, and the caller tests it and reads
    // the reason from the connection. Finalizing null does nothing.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    void bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary such as the result
        // of local_date_time may be bound. Parameters count from 1, result columns from 0.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t number) { sqlite3_bind_int64(statement_, index, number); }
    int step() { return sqlite3_step(statement_); }
    // Ready to be bound and stepped again.
    void reset() {
        // sqlite3_reset keeps the bound values, so they are cleared separately.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    std::string text(int column) const {
        // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
        // A NULL column gives an empty string.
        const auto* bytes = sqlite3_column_text(statement_, column);
        return bytes == nullptr
                   ? std::string()
                   : std::string(
                         reinterpret_cast<const char*>(bytes),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
    }
    std::int64_t number(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// Several statements in one text, to be run inside the caller's transaction. sequence_type goes
// into the SQL as it is, so it must be a constant of the program. The UNIQUE pass_id backs the
// look for an earlier row in commit.
std::string store_schema_1(std::string_view sequence_type) {
    return "CREATE TABLE zumplek_schema (version INTEGER NOT NULL);"
           "INSERT INTO zumplek_schema (version) VALUES (1);"
           "CREATE TABLE zumplek_results ("
           " sequence " +
           std::string(sequence_type) +
           ","
           " pass_id TEXT NOT NULL UNIQUE,"
           " lesson TEXT NOT NULL,"
           " received TEXT NOT NULL,"
           " date_time TEXT NOT NULL,"
           " name TEXT NOT NULL,"
           " errors INTEGER NOT NULL,"
           " mark INTEGER NOT NULL,"
           " class TEXT NOT NULL,"
           " csv_row TEXT NOT NULL);"
           "CREATE INDEX zumplek_results_lesson ON zumplek_results (lesson, sequence);"
           "CREATE TABLE zumplek_lessons ("
           " code TEXT PRIMARY KEY,"
           " started TEXT NOT NULL,"
           " ended TEXT);";
}

bool looks_like_database(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[16] = {};
    in.read(magic, sizeof magic);
    // The length 16 is given because the mark ends with a zero byte, which a plain literal
    // conversion would stop at. A missing or shorter file reads fewer bytes and gives false.
    return in.gcount() == sizeof magic &&
           std::string_view(magic, sizeof magic) == std::string_view("SQLite format 3\0", 16);
}

ResultsStore::ResultsStore(const std::filesystem::path& file) : file_(file) {
    try {
        open();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, and SQLite may hand
        // out a connection even when opening failed.
        sqlite3_close(db_);  // a store refused leaves no connection (nor its file) open
        db_ = nullptr;
        throw;
    }
}

void ResultsStore::open() {
    // A file made here can be read and written by its owner alone; an existing file keeps its
    // mode. The mask belongs to the whole process, so it is put back at once.
    const mode_t old_mask = ::umask(077);
    const int opened = sqlite3_open_v2(
        file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    ::umask(old_mask);
    if (opened != SQLITE_OK) fail(db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    // Set before the first statement, so that a lock held by another server is waited for up to
    // five seconds.
    sqlite3_busy_timeout(db_, 5000);
    // The journal mode cannot be changed to WAL inside a transaction, so both settings come before
    // BEGIN.
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=FULL");
    // The write lock covers both the look for a schema and its making. Of two servers starting on
    // a new file, the second waits and then finds version 1.
    execute("BEGIN IMMEDIATE");
    // Stays 0 only for a database with nothing in it, which is the one case where the schema is
    // made.
    int version = 0;
    {
        Statement has(db_,
                      "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                      "name='zumplek_schema'");
        if (!has || has.step() != SQLITE_ROW) fail(sqlite3_errmsg(db_));
        if (has.number(0) > 0) {
            Statement read(db_, "SELECT max(version) FROM zumplek_schema");
            if (!read || read.step() != SQLITE_ROW) fail(sqlite3_errmsg(db_));
            version = static_cast<int>(read.number(0));
        } else {
            // No schema table, but something else is there: the file belongs to another program
            // and is left untouched.
            Statement any(db_, "SELECT count(*) FROM sqlite_master");
            if (!any || any.step() != SQLITE_ROW) fail(sqlite3_errmsg(db_));
            if (any.number(0) > 0) {
                execute("ROLLBACK");
                fail(tr("the file is a database, but not a results store of this program"));
            }
        }
    }
    if (version > STORE_SCHEMA_VERSION) {
        execute("ROLLBACK");
        fail(tr_fill("the store was made by a later version of the program (schema {version})",
                     {{"version", std::to_string(version)}}));
    }
    // AUTOINCREMENT never gives a number twice, so a reader asking for rows after a sequence does
    // not miss a new one under an old number.
    if (version == 0) execute(store_schema_1("INTEGER PRIMARY KEY AUTOINCREMENT").c_str());
    execute("COMMIT");
}

ResultsStore::~ResultsStore() {
    sqlite3_close(db_);
}

void ResultsStore::fail(const std::string& what) const {
    throw StoreError(file_.string() + ": " + what);
}

void ResultsStore::execute(const char* sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the ROLLBACK below, which would replace the connection's message.
        const std::string what = error != nullptr ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        // Autocommit is off only inside a transaction, so a failed statement does not leave one
        // open behind the exception.
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(what);
    }
}

void ResultsStore::put(WaitingPut& put) {
    // The answer and the sequence come back inside the put itself, written by commit.
    queue_.put(put, [this](std::span<WaitingPut* const> batch) { commit(batch); });
}

void ResultsStore::commit(std::span<WaitingPut* const> batch) {
    const std::lock_guard lock(mutex_);
    Statement find(db_, "SELECT lesson, csv_row FROM zumplek_results WHERE pass_id = ?1");
    Statement insert(db_,
                     "INSERT INTO zumplek_results (pass_id, lesson, received, date_time, name, "
                     "errors, mark, class, csv_row) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // Both statements are prepared before BEGIN, so failing here has no transaction to undo.
    if (!find || !insert) fail(sqlite3_errmsg(db_));
    // The write lock from the start: another server on the same file cannot store a pass id
    // between the look and the insert.
    execute("BEGIN IMMEDIATE");
    // One time for the whole batch.
    const std::string received = local_date_time(std::time(nullptr));
    // One failure undoes the whole batch: the exception replaces the answers already written into
    // its puts. The reason is copied first because ROLLBACK would overwrite it.
    const auto give_up = [&] {
        const std::string why = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(why);
    };
    for (WaitingPut* put : batch) {
        // A pass id sent twice in one batch finds its first row, not yet committed.
        find.bind(1, put->pass_id);
        const int found = find.step();
        if (found == SQLITE_ROW) {
            // The same row sent again for the same lesson counts as stored, so a page may repeat a
            // send whose answer it lost. The same id with another lesson or row is a conflict, and
            // the first row stays.
            put->answer = find.text(0) == put->lesson && find.text(1) == put->row->csv
                              ? PutAnswer::already_stored
                              : PutAnswer::conflicts;
        }
        // Comes after the columns are read, since it ends the row, and before the next turn, since
        // a stepped statement cannot be bound again.
        find.reset();
        if (found == SQLITE_ROW) continue;
        if (found != SQLITE_DONE) give_up();
        const ReceivedRow& row = *put->row;
        insert.bind(1, put->pass_id);
        insert.bind(2, put->lesson);
        insert.bind(3, received);
        insert.bind(4, row.date_time);
        insert.bind(5, row.name);
        insert.bind(6, std::int64_t{row.errors});
        insert.bind(7, std::int64_t{row.mark});
        insert.bind(8, row.class_name);
        insert.bind(9, row.csv);
        if (insert.step() != SQLITE_DONE) give_up();
        insert.reset();
        put->answer = PutAnswer::stored;
        // sequence is the INTEGER PRIMARY KEY and so the rowid itself. It is set only for a newly
        // stored row.
        put->sequence = sqlite3_last_insert_rowid(db_);
    }
    // With synchronous=FULL the rows are on disk when COMMIT returns.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) give_up();
}

// Gives the open lesson begun last, or begins one. new_code is called with mutex_ held, so it must
// not call back into the store.
std::string ResultsStore::current_lesson(const std::function<std::string()>& new_code) {
    const std::lock_guard lock(mutex_);
    {
        Statement open(
            db_,
            "SELECT code FROM zumplek_lessons WHERE ended IS NULL ORDER BY started DESC, "
            "rowid DESC LIMIT 1");
        if (!open) fail(sqlite3_errmsg(db_));
        const int step = open.step();
        if (step == SQLITE_ROW) return open.text(0);
        if (step != SQLITE_DONE) fail(sqlite3_errmsg(db_));
    }
    for (;;) {
        const std::string code = new_code();
        Statement insert(db_, "INSERT INTO zumplek_lessons (code, started) VALUES (?1, ?2)");
        if (!insert) fail(sqlite3_errmsg(db_));
        insert.bind(1, code);
        insert.bind(2, local_date_time(std::time(nullptr)));
        const int step = insert.step();
        if (step == SQLITE_DONE) return code;
        // A constraint failure means the code is taken, and another is tried. Ended lessons keep
        // their rows, so their codes are not given out again.
        if (step != SQLITE_CONSTRAINT) fail(sqlite3_errmsg(db_));
    }
}

std::string ResultsStore::end_lesson(std::string_view code,
                                     const std::function<std::string()>& new_code) {
    {
        // The lock ends with this block because current_lesson takes the same mutex, which cannot
        // be locked twice by one thread.
        const std::lock_guard lock(mutex_);
        Statement end(db_,
                      "UPDATE zumplek_lessons SET ended = ?2 WHERE code = ?1 AND ended IS NULL");
        if (!end) fail(sqlite3_errmsg(db_));
        end.bind(1, code);
        end.bind(2, local_date_time(std::time(nullptr)));
        // Changing no row is no error. If a lesson is ended twice, the second call finds it closed
        // and returns the lesson the first call began.
        if (end.step() != SQLITE_DONE) fail(sqlite3_errmsg(db_));
    }
    return current_lesson(new_code);
}

std::vector<StoredResult> ResultsStore::results(std::optional<std::string_view> lesson,
                                                std::int64_t after_sequence) {
    const std::lock_guard lock(mutex_);
    Statement select(db_,
                     "SELECT pass_id, lesson, csv_row, name, errors, mark, sequence FROM "
                     "zumplek_results WHERE sequence > ?1 AND (?2 IS NULL OR lesson = ?2) "
                     "ORDER BY sequence");
    if (!select) fail(sqlite3_errmsg(db_));
    select.bind(1, after_sequence);
    // Left unbound, ?2 is NULL and rows of all lessons match. With after_sequence 41 the first row
    // that can come is 42.
    if (lesson) select.bind(2, *lesson);
    std::vector<StoredResult> out;
    int step = 0;
    while ((step = select.step()) == SQLITE_ROW) {
        out.push_back({select.text(0), select.text(1), select.text(2), select.text(3),
                       static_cast<int>(select.number(4)), static_cast<int>(select.number(5)),
                       select.number(6)});
    }
    // The loop also stops on an error, and a list cut short must not pass for the whole.
    if (step != SQLITE_DONE) fail(sqlite3_errmsg(db_));
    return out;
}

void Store::export_csv(const std::function<void(std::string_view)>& write) {
    write(RESULTS_HEADER);
    // Each stored row carries its own line end, so the rows are written one after another as they
    // are.
    for (const StoredResult& result : results()) write(result.csv);
}

}  // namespace zumplek
