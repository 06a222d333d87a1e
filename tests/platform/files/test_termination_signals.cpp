// SIGINT, SIGQUIT, SIGTERM and SIGHUP become a quit request (and a wake-up call) instead of
// ending the process; the mask is given back afterwards. Under the classroom lock the terminal's
// signals do nothing: its keys (SIGINT, SIGQUIT) make no request, and its stop signals do not
// stop the process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest,
                         testing::Values(SIGINT, SIGQUIT, SIGTERM, SIGHUP));

void (*action_of(int signal_number))(int) {
    struct sigaction action {};
    sigaction(signal_number, nullptr, &action);
    return action.sa_handler;
}

TEST(TerminationSignals, TheLockIgnoresTheTerminalsSignalsButNotTheEndingOnes) {
    // A handler of the test's own stands for whatever was there before the lock.
    struct sigaction counted {};
    counted.sa_handler = [](int) {};
    sigemptyset(&counted.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGTSTP, &counted, &before), 0);
    Notified notified;
    {
        TerminationSignals signals([&] { notified.notify(); }, Interrupt::ignored);
        for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
            EXPECT_EQ(action_of(stop), SIG_IGN) << strsignal(stop);
        }
        // A stop signal that stopped the process would stop the test here for good.
        ASSERT_EQ(kill(getpid(), SIGTSTP), 0);
        ASSERT_EQ(kill(getpid(), SIGINT), 0);
        ASSERT_EQ(kill(getpid(), SIGQUIT), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(signals.requested()) << "a key of the terminal ended the locked program";
        ASSERT_EQ(kill(getpid(), SIGTERM), 0);
        ASSERT_TRUE(notified.wait_for_one());
        EXPECT_TRUE(signals.requested());
    }
    EXPECT_EQ(action_of(SIGTSTP), counted.sa_handler) << "the stop action was not given back";
    EXPECT_EQ(action_of(SIGTTIN), SIG_DFL);
    sigaction(SIGTSTP, &before, nullptr);
}

TEST(TerminationSignals, StopsCleanlyWithoutASignal) {
    {
        TerminationSignals signals;
        EXPECT_FALSE(signals.requested());
    }
    EXPECT_FALSE(blocked(SIGTERM));
    EXPECT_FALSE(blocked(SIGINT));
    EXPECT_FALSE(blocked(SIGHUP));
    EXPECT_FALSE(blocked(SIGQUIT));
    EXPECT_EQ(action_of(SIGTSTP), SIG_DFL) << "only the lock ignores the stop signals";
}

}  // namespace
}  // namespace zumplek
