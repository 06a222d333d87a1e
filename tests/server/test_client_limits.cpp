// What one address may cost the class server: its connections and its requests of each kind,
// on a clock the test moves.
#include <gtest/gtest.h>

#include <string>

#include "app/server/client_limits.hpp"

namespace zumplek {
namespace {

using Clock = ClientLimits::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const Clock::time_point T0 = Clock::time_point() + std::chrono::hours(1);

// How many requests of `kind` from `address` are taken one after another at `now`.
int taken_at_once(ClientLimits& limits, const std::string& address, RequestKind kind,
                  Clock::time_point now) {
    int taken = 0;
    while (taken < 10000 && limits.take(address, kind, now)) ++taken;
    return taken;
}

struct RateCase {
    const char* name;
    RequestKind kind;
    int burst;               // taken at once from a new address
    Clock::duration to_one;  // the wait after which one more is taken
};

class Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(Rates, ABurstThenTheSteadyRateAndOtherAddressesAreLeftAlone) {
    const RateCase& c = GetParam();
    ClientLimits limits;
    EXPECT_EQ(taken_at_once(limits, "192.0.2.7", c.kind, T0), c.burst);
    EXPECT_FALSE(limits.take("192.0.2.7", c.kind, T0 + c.to_one / 2));
    EXPECT_GE(limits.seconds_until_free("192.0.2.7", c.kind, T0 + c.to_one / 2), 1);
    EXPECT_TRUE(limits.take("192.0.2.7", c.kind, T0 + c.to_one + milliseconds(1)));
    EXPECT_FALSE(limits.take("192.0.2.7", c.kind, T0 + c.to_one + milliseconds(1)));
    // Another machine, even the next address, has its own buckets.
    EXPECT_EQ(taken_at_once(limits, "192.0.2.8", c.kind, T0), c.burst);
    // A long quiet fills a bucket up to its burst, never beyond it.
    EXPECT_EQ(taken_at_once(limits, "192.0.2.7", c.kind, T0 + std::chrono::hours(1)), c.burst);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Rates,
    ::testing::Values(RateCase{"any", RequestKind::any, 200, milliseconds(20)},
                      RateCase{"result", RequestKind::result, 60, milliseconds(200)},
                      RateCase{"key_attempt", RequestKind::key_attempt, 5, seconds(10)},
                      RateCase{"message", RequestKind::message, 120, milliseconds(50)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(ClientLimits, EveryKindAlsoSpendsFromTheWholeBucket) {
    ClientLimits limits;
    // 60 results and 120 messages leave 20 of the 200 requests of any kind.
    EXPECT_EQ(taken_at_once(limits, "192.0.2.7", RequestKind::result, T0), 60);
    EXPECT_EQ(taken_at_once(limits, "192.0.2.7", RequestKind::message, T0), 120);
    EXPECT_EQ(taken_at_once(limits, "192.0.2.7", RequestKind::any, T0), 20);
    // The key's own bucket is full, but the whole one is empty.
    EXPECT_FALSE(limits.take("192.0.2.7", RequestKind::key_attempt, T0));
    EXPECT_EQ(limits.seconds_until_free("192.0.2.7", RequestKind::key_attempt, T0), 1);
    // A refused request spends nothing: the keys are all there once the whole bucket refills.
    EXPECT_EQ(taken_at_once(limits, "192.0.2.7", RequestKind::key_attempt, T0 + seconds(1)), 5);
}

TEST(ClientLimits, AnAddressHoldsSoManyConnectionsAndGetsThemBackAsTheyClose) {
    ClientLimits limits;
    for (int i = 0; i < CONNECTIONS_PER_CLIENT; ++i) {
        ASSERT_TRUE(limits.open_connection("192.0.2.7", T0)) << i;
    }
    EXPECT_FALSE(limits.open_connection("192.0.2.7", T0));
    EXPECT_TRUE(limits.open_connection("192.0.2.8", T0));
    limits.close_connection("192.0.2.7");
    EXPECT_TRUE(limits.open_connection("192.0.2.7", T0));
    EXPECT_FALSE(limits.open_connection("192.0.2.7", T0));
    // Closing more than was opened gives nothing extra.
    for (int i = 0; i < 3 * CONNECTIONS_PER_CLIENT; ++i) limits.close_connection("192.0.2.8");
    for (int i = 0; i < CONNECTIONS_PER_CLIENT; ++i) {
        ASSERT_TRUE(limits.open_connection("192.0.2.8", T0)) << i;
    }
    EXPECT_FALSE(limits.open_connection("192.0.2.8", T0));
}

TEST(ClientLimits, ManyAddressesForgetTheQuietOnesButNotOneThatHoldsConnections) {
    ClientLimits limits;
    for (int i = 0; i < CONNECTIONS_PER_CLIENT; ++i) {
        ASSERT_TRUE(limits.open_connection("192.0.2.1", T0));
    }
    ASSERT_TRUE(limits.take("192.0.2.2", RequestKind::key_attempt, T0));
    for (std::size_t i = 0; i < 2 * MOST_CLIENTS; ++i) {
        limits.take("2001:db8:1::" + std::to_string(i), RequestKind::any,
                    T0 + milliseconds(static_cast<int>(i)));
    }
    EXPECT_LE(limits.clients(), MOST_CLIENTS);
    // The address that holds its connections is still counted as holding them.
    EXPECT_FALSE(limits.open_connection("192.0.2.1", T0 + seconds(20)));
}

TEST(ClientLimits, TheLongestQuietAddressIsForgottenFirst) {
    ClientLimits limits;
    const auto spend_key_attempts = [&](const std::string& address) {
        while (limits.take(address, RequestKind::key_attempt, T0)) {
        }
    };
    spend_key_attempts("192.0.2.1");  // heard from again below
    spend_key_attempts("192.0.2.2");  // never again
    const auto newcomer = [](std::size_t i) { return "2001:db8:1::" + std::to_string(i); };
    std::size_t next = 0;
    for (; next + 2 < MOST_CLIENTS; ++next) limits.take(newcomer(next), RequestKind::any, T0);
    limits.take("192.0.2.1", RequestKind::any, T0);
    for (const std::size_t until = next + MOST_CLIENTS / 2; next < until; ++next) {
        limits.take(newcomer(next), RequestKind::any, T0);
    }
    // The quiet one starts afresh; the one heard from keeps what it spent.
    EXPECT_TRUE(limits.take("192.0.2.2", RequestKind::key_attempt, T0));
    EXPECT_FALSE(limits.take("192.0.2.1", RequestKind::key_attempt, T0));
}

}  // namespace
}  // namespace zumplek
