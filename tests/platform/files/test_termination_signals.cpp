// SIGINT, SIGTERM and SIGHUP become a quit request (and a wake-up call) instead of ending the
// process; the mask is given back afterwards.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/files/termination_signals.hpp"

namespace zumplek {
namespace {

bool blocked(int signal_number) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal_number) == 1;
}

class Notified {
public:
    void notify() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    bool wait_for_one() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

class TerminationSignalsTest : public testing::TestWithParam<int> {};

TEST_P(TerminationSignalsTest, TurnsTheSignalIntoARequest) {
    Notified notified;
    {
        TerminationSignals signals([&] { notified.notify(); });
        EXPECT_TRUE(blocked(GetParam()));
        EXPECT_FALSE(signals.requested());
        ASSERT_EQ(kill(getpid(), GetParam()), 0);
        ASSERT_TRUE(notified.wait_for_one());
        EXPECT_TRUE(signals.requested());
    }
    EXPECT_FALSE(blocked(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(TerminationSignals, StopsCleanlyWithoutASignal) {
    {
        TerminationSignals signals;
        EXPECT_FALSE(signals.requested());
    }
    EXPECT_FALSE(blocked(SIGTERM));
    EXPECT_FALSE(blocked(SIGINT));
    EXPECT_FALSE(blocked(SIGHUP));
}

}  // namespace
}  // namespace zumplek
