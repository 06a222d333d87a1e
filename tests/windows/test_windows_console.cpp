// The console's control events under Windows (or Wine): Ctrl+C ends the class server through
// its stop and ends the drill as a termination signal does, and the classroom lock ignores it.
// Each test gives the process a console of its own, so that the event reaches only it.
#include <windows.h>
// The headers below need windows.h before them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/server/server_system.hpp"
#include "platform/files/termination_signals.hpp"

namespace zumplek {
namespace {

class OwnConsole : public ::testing::Test {
protected:
    void SetUp() override {
        FreeConsole();
        ASSERT_TRUE(AllocConsole()) << GetLastError();
    }
    void TearDown() override { FreeConsole(); }

    static void press_ctrl_c() { ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)); }

    // Whether `done` turns true within a few seconds (the event comes on a thread of its own).
    template <typename Done>
    static bool within_seconds(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
};

TEST_F(OwnConsole, CtrlCStopsTheClassServer) {
    std::atomic<bool> stopped{false};
    ServerStop stop;
    stop.watch([&] { stopped = true; });
    press_ctrl_c();
    EXPECT_TRUE(within_seconds([&] { return stopped.load(); }));
    EXPECT_TRUE(stop.asked());
    stop.finish();
}

TEST_F(OwnConsole, AServerThatEndsUnaskedStopsItsWatcher) {
    std::atomic<bool> stopped{false};
    ServerStop stop;
    stop.watch([&] { stopped = true; });
    stop.finish();  // returns: the watcher has gone without being asked
    EXPECT_FALSE(stop.asked());
    EXPECT_FALSE(stopped.load());
}

TEST_F(OwnConsole, CtrlCEndsTheDrillUnlessTheLockIsOn) {
    struct Case {
        Interrupt interrupt;
        bool ends;
    };
    for (const Case c : {Case{Interrupt::ends, true}, Case{Interrupt::ignored, false}}) {
        std::atomic<int> woken{0};
        TerminationSignals signals([&] { ++woken; }, c.interrupt);
        press_ctrl_c();
        if (c.ends) {
            EXPECT_TRUE(within_seconds([&] { return signals.requested(); }));
            EXPECT_EQ(woken.load(), 1);
        } else {
            // The event has come and gone (a second handler, registered last, is called
            // first and tells when), and the drill goes on.
            std::atomic<bool> seen{false};
            static std::atomic<bool>* seen_now = nullptr;
            seen_now = &seen;
            const auto witness = [](DWORD) -> BOOL {
                *seen_now = true;
                return FALSE;  // on to the drill's handler
            };
            SetConsoleCtrlHandler(witness, TRUE);
            press_ctrl_c();
            EXPECT_TRUE(within_seconds([&] { return seen.load(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SetConsoleCtrlHandler(witness, FALSE);
            EXPECT_FALSE(signals.requested());
            EXPECT_EQ(woken.load(), 0);
        }
    }
}

}  // namespace
}  // namespace zumplek
