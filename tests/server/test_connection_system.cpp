// The wake-ups and waits the class server's connection loop stands on, on this system's twin
// (built into the Windows tests too): a wake-up set is seen by every wait until it is cleared,
// a clear takes back every set before it, and a wait tells which of its wake-ups it saw.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/server/connection_system.hpp"

namespace zumplek {
namespace {

using Clock = std::chrono::steady_clock;

// A wait on `readable`'s handle (ready once it is set) beside the wake-ups `a` and `b`.
Readiness wait_beside(const WakeUp& readable, const WakeUp& a, const WakeUp& b, int ms) {
    return wait_ready(readable.handle(), Direction::in, {&a, &b}, ms);
}

TEST(ConnectionWakeUps, AWaitTellsWhichOfItsWakeUpsAndItsSocketAreSet) {
    WakeUp socket, first, second;
    struct Case {
        bool socket, first, second;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, false},
                         Case{false, false, true}, Case{false, true, true}}) {
        if (c.socket) socket.set();
        if (c.first) first.set();
        if (c.second) second.set();
        const Readiness seen = wait_beside(socket, first, second, 5000);
        EXPECT_FALSE(seen.failed);
        EXPECT_EQ(seen.socket, c.socket);
        EXPECT_EQ(seen.woken[0], c.first);
        EXPECT_EQ(seen.woken[1], c.second);
        socket.clear();
        first.clear();
        second.clear();
    }
}

TEST(ConnectionWakeUps, AClearTakesBackEverySetBeforeIt) {
    WakeUp socket, wake, other;
    for (int sets : {1, 2, 50}) {
        for (int i = 0; i < sets; ++i) wake.set();
        ASSERT_TRUE(wait_beside(socket, wake, other, 5000).woken[0]) << sets;
        wake.clear();
        const Readiness seen = wait_beside(socket, wake, other, 0);
        EXPECT_FALSE(seen.woken[0]) << sets << " sets, one clear";
        EXPECT_FALSE(seen.socket);
    }
}

TEST(ConnectionWakeUps, AWaitWithNothingSetRunsItsTimeAndSeesNothing) {
    WakeUp socket, wake, other;
    const auto began = Clock::now();
    const Readiness seen = wait_beside(socket, wake, other, 100);
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(90));
    EXPECT_FALSE(seen.failed || seen.socket || seen.woken[0] || seen.woken[1]);
}

TEST(ConnectionWakeUps, ASetFromAnotherThreadEndsEveryWaitAndStaysSet) {
    WakeUp stop;
    std::vector<WakeUp> sockets(4);
    std::vector<Readiness> seen(sockets.size());
    std::vector<std::thread> waiters;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        waiters.emplace_back(
            [&, i] { seen[i] = wait_ready(sockets[i].handle(), Direction::in, {&stop}, 30000); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto set_at = Clock::now();
    stop.set();
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_LT(Clock::now() - set_at, std::chrono::seconds(10));
    for (const Readiness& r : seen) {
        EXPECT_TRUE(r.woken[0]);
        EXPECT_FALSE(r.socket);
    }
    // Still set for a wait that comes after.
    EXPECT_TRUE(wait_ready(sockets[0].handle(), Direction::in, {&stop}, 0).woken[0]);
}

}  // namespace
}  // namespace zumplek
