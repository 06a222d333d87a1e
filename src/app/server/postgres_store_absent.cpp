// The PostgreSQL store of an edition built without libpq (the Windows one): an address of a
// PostgreSQL database is refused when the server starts, with a message that says why, and
// the teacher keeps the store file.
#include <string>

#include "app/server/postgres_store.hpp"
#include "text/translation.hpp"

namespace zumplek {

PostgresStore::PostgresStore(std::string address)
    : address_(std::move(address)), shown_(shown_postgres_address(address_)) {
    fail(
        tr("this edition of the program cannot use a PostgreSQL database; leave RESULTS_DB out "
           "or name a store file"));
}

PostgresStore::~PostgresStore() = default;

void PostgresStore::fail(const std::string& what) const {
    throw StoreError(shown_ + ": " + what);
}

// A store that was never opened is never called.
PutAnswer PostgresStore::put(std::string_view, std::string_view, const ReceivedRow&) {
    fail("not open");
}

std::string PostgresStore::current_lesson(const std::function<std::string()>&) {
    fail("not open");
}

std::string PostgresStore::end_lesson(std::string_view, const std::function<std::string()>&) {
    fail("not open");
}

std::vector<StoredResult> PostgresStore::results(std::optional<std::string_view>, std::int64_t) {
    fail("not open");
}

void PostgresStore::connect() {
    fail("not open");
}

}  // namespace zumplek
