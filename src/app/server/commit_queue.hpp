// Group commit for the stores: the results that arrive while one transaction is being committed
// wait together, and the next transaction stores all of them at once, so that one flush to disk
// serves a whole class finishing together. Nobody waits for company: a result that finds no
// commit going on is committed at once, alone. Each caller returns only when the transaction
// holding its result is committed, or with the error that stopped it.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "app/server/received_row.hpp"

namespace zumplek {

enum class PutAnswer { stored, already_stored, conflicts };

// One result waiting to be stored; the commit fills in `answer`.
struct WaitingPut {
    std::string_view pass_id;
    std::string_view lesson;
    const ReceivedRow* row = nullptr;
    PutAnswer answer = PutAnswer::stored;
};

class CommitQueue {
public:
    // Stores the batch in one transaction and fills in every answer, or throws (then none of
    // the batch is stored).
    using Commit = std::function<void(std::span<WaitingPut* const>)>;

    // Puts `put` in the next transaction and returns when that is committed (rethrows what
    // the commit threw). The caller whose result finds no commit going on commits the batch.
    PutAnswer put(WaitingPut& put, const Commit& commit) {
        Entry me{&put, nullptr, false};
        std::unique_lock lock(mutex_);
        waiting_.push_back(&me);
        while (!me.done) {
            if (committing_) {
                done_.wait(lock);
                continue;
            }
            committing_ = true;
            std::vector<Entry*> batch;
            batch.swap(waiting_);
            lock.unlock();
            std::vector<WaitingPut*> puts;
            puts.reserve(batch.size());
            for (Entry* e : batch) puts.push_back(e->put);
            std::exception_ptr failed;
            try {
                commit(puts);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            for (Entry* e : batch) {
                e->error = failed;
                e->done = true;
            }
            committing_ = false;
            done_.notify_all();
        }
        if (me.error) std::rethrow_exception(me.error);
        return put.answer;
    }

private:
    struct Entry {
        WaitingPut* put;
        std::exception_ptr error;
        bool done = false;
    };
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Entry*> waiting_;
    bool committing_ = false;
};

}  // namespace zumplek
