// Group commit for the stores: the results that arrive while one transaction is being committed
// wait together, and the next transaction stores all of them at once, so that one flush to disk
// serves a whole class finishing together. Nobody waits for company: a result that finds no
// commit going on is committed at once, alone. Each caller returns only when the transaction
// holding its result is committed, or with the error that stopped it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/server/received_row.hpp"

namespace zumplek {

// The store cannot be opened or written; what() names the file and the cause.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PutAnswer { stored, already_stored, conflicts };

// One result waiting to be stored; the commit fills in `answer`, and `sequence` for a row it
// stored.
struct WaitingPut {
    std::string_view pass_id;
    std::string_view lesson;
    const ReceivedRow* row = nullptr;
    PutAnswer answer = PutAnswer::stored;
    std::int64_t sequence = 0;
};

class CommitQueue {
public:
    // Stores the batch in one transaction and fills in every answer, or throws (then none of
    // the batch is stored).
    using Commit = std::function<void(std::span<WaitingPut* const>)>;

    // Puts `put` in the next transaction and returns when that is committed (throws a
    // StoreError with what the commit threw). The caller whose result finds no commit going on
    // commits the batch; when it is done, the first of those who came meanwhile commits theirs.
    // Each waiting caller is woken once, when its own transaction is over or it is its turn to
    // commit.
    void put(WaitingPut& put, const Commit& commit) {
        Entry me{&put};
        std::unique_lock lock(mutex_);
        waiting_.push_back(&me);
        if (committing_) {
            me.woken.wait(lock, [&] { return me.done || me.leads; });
            if (me.done) {
                if (me.error) throw StoreError(*me.error);
                return;
            }
        }
        committing_ = true;
        std::vector<Entry*> batch;
        batch.swap(waiting_);
        lock.unlock();
        std::vector<WaitingPut*> puts;
        puts.reserve(batch.size());
        for (Entry* e : batch) puts.push_back(e->put);
        // Each caller throws an error of its own: one exception object is not shared between
        // threads.
        std::optional<std::string> failed;
        try {
            commit(puts);
        } catch (const std::exception& error) {
            failed = error.what();
        }
        lock.lock();
        for (Entry* e : batch) {
            e->error = failed;
            e->done = true;
            // Under the lock: the entry (on its caller's stack) outlives the call.
            if (e != &me) e->woken.notify_one();
        }
        if (waiting_.empty()) {
            committing_ = false;
        } else {
            waiting_.front()->leads = true;
            waiting_.front()->woken.notify_one();
        }
        if (failed) throw StoreError(*failed);
    }

    // How many callers wait for the next transaction (not the one being committed).
    std::size_t waiting() {
        const std::lock_guard lock(mutex_);
        return waiting_.size();
    }

private:
    struct Entry {
        explicit Entry(WaitingPut* p) : put(p) {}
        WaitingPut* put;
        std::optional<std::string> error;
        bool done = false;
        bool leads = false;  // its turn to commit the batch waiting
        std::condition_variable woken;
    };
    std::mutex mutex_;
    std::vector<Entry*> waiting_;
    bool committing_ = false;  // a caller is committing (or has been told to)
};

}  // namespace zumplek
