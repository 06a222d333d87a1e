// Group commit: the results that arrive while a transaction is committed go together into the
// next one, each caller returns only when its own transaction is over, and a failed commit
// fails every caller in it and no other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/server/commit_queue.hpp"
#include "app/server/results_store.hpp"
#include "support/many_puts.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

// Waits (up to 10 s) until `queue` has `count` callers waiting.
bool await_waiting(CommitQueue& queue, std::size_t count) {
    for (int i = 0; i < 10000 && queue.waiting() < count; ++i) std::this_thread::sleep_for(1ms);
    return queue.waiting() >= count;
}

TEST(CommitQueue, CommitsTheCallersThatCameMeanwhileInOneBatchAndFailsOnlyThatBatch) {
    // The first caller's commit is held until four more wait; they are committed together,
    // and that second commit fails: each of the four gets the error, the first does not.
    // A fifth caller afterwards is committed alone.
    CommitQueue queue;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex batches_mutex;  // the committing thread writes, the test reads
    std::vector<std::size_t> batches;
    const auto batches_so_far = [&] {
        const std::lock_guard lock(batches_mutex);
        return batches;
    };
    std::atomic<bool> committed_first = false;
    const CommitQueue::Commit commit = [&](std::span<WaitingPut* const> batch) {
        std::size_t count = 0;
        {
            const std::lock_guard lock(batches_mutex);
            batches.push_back(batch.size());
            count = batches.size();
        }
        if (count == 1) {
            released.wait();
            for (WaitingPut* p : batch) p->sequence = 1;
            committed_first = true;
            return;
        }
        if (count == 2) throw StoreError("the disk is full");
        for (WaitingPut* p : batch) p->answer = PutAnswer::already_stored;
    };
    WaitingPut first{"first-pass-id-0000", "K7QM2X"};
    std::thread leader([&] { queue.put(first, commit); });
    for (int i = 0; i < 1000 && batches_so_far().empty(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(batches_so_far().size(), 1u);

    std::vector<WaitingPut> later(4, WaitingPut{"later-pass-id-0000", "K7QM2X"});
    std::vector<std::future<std::string>> outcomes;
    for (WaitingPut& put : later) {
        outcomes.push_back(std::async(std::launch::async, [&] {
            try {
                queue.put(put, commit);
                return std::string("stored");
            } catch (const StoreError& error) {
                return std::string(error.what());
            }
        }));
    }
    ASSERT_TRUE(await_waiting(queue, 4));
    // None of them returns while the transaction before theirs is not committed.
    for (auto& outcome : outcomes) EXPECT_EQ(outcome.wait_for(20ms), std::future_status::timeout);
    release.set_value();
    leader.join();
    EXPECT_TRUE(committed_first);
    EXPECT_EQ(first.sequence, 1);
    for (auto& outcome : outcomes) EXPECT_EQ(outcome.get(), "the disk is full");

    WaitingPut alone{"alone-pass-id-0000", "K7QM2X"};
    queue.put(alone, commit);
    EXPECT_EQ(alone.answer, PutAnswer::already_stored);
    EXPECT_EQ(batches_so_far(), (std::vector<std::size_t>{1, 4, 1}));
}

TEST(ResultsStore, ManyPupilsAtOnceAreEachStoredOnceAndToldSo) {
    testing::TempDir dir;
    ResultsStore store(dir.path() / "zumplek.sqlite");
    testing::expect_many_puts_stored_once(store);
}

}  // namespace
}  // namespace zumplek
