#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "support/speaker_log.hpp"

using namespace zumplek;
using namespace std::chrono_literals;

namespace {

// A clock that stands still until the console sleeps; a sleep jumps it to the deadline. Keys
// come one at a time to the waits for a key.
class FakeHost final : public Platform {
public:
    zumplek::testing::SpeakerLog speaker;
    Nanos clock{0};
    std::vector<Nanos> waits;  // every deadline the console slept to
    const std::vector<ToneSegment>& played = speaker.played;
    const std::vector<Nanos>& stops = speaker.stops;
    std::deque<KeyPress> keys;

    void present(const Frame&) override {}
    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        if (!deadline) {
            if (keys.empty()) throw std::logic_error("a key is awaited and none will come");
            const KeyPress key = keys.front();
            keys.pop_front();
            return InputEvent{InputEvent::Kind::key, key};
        }
        if (*deadline == clock) return std::nullopt;  // only collects: nothing waits
        // A sleep that does not sleep would be a poll (and would spin here for ever).
        if (*deadline < clock) throw std::logic_error("a wait for a moment that has come");
        waits.push_back(*deadline);
        clock = *deadline;
        return std::nullopt;
    }
    Nanos now() const override { return clock; }
    void speaker_play(const ToneSegment& tone) override {
        told_at.push_back(clock);
        speaker.play(tone);
    }
    void speaker_stop(Nanos at) override { speaker.stop(at); }
    std::vector<Nanos> told_at;  // the clock when each tone was told to the speaker
};

// The console's tones over a fake host; busy_at reads what the speaker was told.
class Player {
public:
    explicit Player(FakeHost& host) : host_(host), console_(host, ConsoleStreams{}) {}
    void play_tone(int frequency, double duration) { console_.play_tone(frequency, duration); }
    void stop() { console_.stop_tones(); }
    // The line editor's bell, rung by a refused key (Up) at a prompt.
    void bell() {
        host_.keys = {KeyPress::pressed(Key::up), KeyPress::pressed(Key::enter)};
        console_.input_line(Text{});
    }
    bool busy_at(Nanos t) const { return host_.speaker.busy_at(t); }

private:
    FakeHost& host_;
    Console console_;
};

// The start of timer period `p` after a run's start: p x 2048 / 1,193,180 s, rounded down.
Nanos period(std::int64_t p) {
    return Nanos(p * 2'048'000'000'000 / 1'193'180);
}

class TonePlayerTest : public ::testing::Test {
protected:
    FakeHost host;
    Player player{host};
};

TEST_F(TonePlayerTest, DurationGivesLengthInTimerPeriods) {
    struct Case {
        double duration;
        std::uint32_t periods;  // 0: nothing sounds
    };
    const Case cases[] = {
        {5, 165},
        {10, 330},
        {1, 33},
        {1985, 65505},
        {1986, 65535},
        {65535.4, 65535},
        {0.75, 24},     // 22 x 0.75 = 16.5 rounds to even 16, and 16
                        // + 8 = 24
        {0.25, 9},      // 5.5 rounds to even 6
        {0.03, 1},      // R = 1, N = 1
        {0.02, 0},      // 22 x 0.02 = 0.44 comes to 0: nothing at all
        {1.0 / 44, 0},  // 0.5 rounds to even 0
    };
    for (const Case& c : cases) {
        FakeHost fresh;
        Player tones(fresh);
        tones.play_tone(1000, c.duration);
        EXPECT_TRUE(fresh.waits.empty()) << c.duration;
        EXPECT_TRUE(fresh.stops.empty()) << c.duration;
        if (c.periods == 0) {
            EXPECT_TRUE(fresh.played.empty()) << c.duration;
            EXPECT_FALSE(tones.busy_at(0ns)) << c.duration;
        } else {
            ASSERT_EQ(fresh.played.size(), 1u) << c.duration;
            EXPECT_EQ(fresh.played[0].length, c.periods) << c.duration;
        }
    }
}

TEST_F(TonePlayerTest, FrequencyGivesDivisor) {
    struct Case {
        int frequency;
        std::uint16_t divisor;
    };
    const Case cases[] = {{0, 18},      {37, 32248}, {500, 2386},
                          {1000, 1193}, {1500, 795}, {32767, 36}};
    for (const Case& c : cases) {
        FakeHost fresh;
        Player tones(fresh);
        tones.play_tone(c.frequency, 5);
        ASSERT_EQ(fresh.played.size(), 1u) << c.frequency;
        EXPECT_EQ(fresh.played[0].divisor, c.divisor) << c.frequency;
        EXPECT_EQ(fresh.played[0].length, 165u) << c.frequency;
    }
}

TEST_F(TonePlayerTest, BadArgumentsAreFatalAndQueueNothing) {
    struct Case {
        int frequency;
        double duration;
    };
    const Case cases[] = {
        {1000, -1},   {1000, -0.0},     {1000, -1e-9}, {1000, 65535.5}, {1000, 65536},
        {1000, 1e30}, {1000, INFINITY}, {1000, NAN},   {36, 5},         {1, 5},
        {-1, 5},      {-1000, 5},       {32768, 5},
    };
    for (const Case& c : cases) {
        FakeHost fresh;
        Player tones(fresh);
        try {
            tones.play_tone(c.frequency, c.duration);
            ADD_FAILURE() << c.frequency << " Hz, " << c.duration << ": no error";
        } catch (const FatalError& error) {
            EXPECT_STREQ(error.what(), ILLEGAL_FUNCTION_CALL);
        }
        EXPECT_TRUE(fresh.played.empty()) << c.frequency << " Hz, " << c.duration;
        EXPECT_TRUE(fresh.stops.empty()) << c.frequency << " Hz, " << c.duration;
        EXPECT_FALSE(tones.busy_at(0ns));
    }
}

TEST_F(TonePlayerTest, FrequencyIsTestedOnlyAfterTheWait) {
    player.play_tone(500, 5);
    player.play_tone(1000, 5);
    EXPECT_THROW(player.play_tone(36, 5), FatalError);
    EXPECT_EQ(host.clock, period(165));  // it waited as a good call would have
    EXPECT_EQ(host.played.size(), 2u);
    // The tones already queued play on.
    EXPECT_TRUE(player.busy_at(period(330)));
    EXPECT_FALSE(player.busy_at(period(331)));
}

TEST_F(TonePlayerTest, ResultsTonesFollowOneAnotherAndHoldOnlyForTheFirst) {
    player.play_tone(500, 5);
    EXPECT_EQ(host.clock, 0ns);  // nothing sounded: at once
    player.play_tone(1000, 5);
    EXPECT_EQ(host.clock, 0ns);  // the first still waits for the timer: at once
    player.play_tone(1500, 5);
    // Two tones waited: held until the first tone is in its last period, about 0.283 s.
    EXPECT_EQ(host.clock, period(165));
    EXPECT_NEAR(std::chrono::duration<double>(host.clock).count(), 0.283, 0.001);
    EXPECT_LE(host.waits.size(), 2u);

    const std::vector<ToneSegment> expected = {
        {0ns, 1, 165, 2386}, {0ns, 166, 165, 1193}, {0ns, 331, 165, 795}};
    EXPECT_EQ(host.played, expected);  // no overlap and no gap
    EXPECT_TRUE(host.stops.empty());
    EXPECT_TRUE(player.busy_at(period(496) - 1ns));
    EXPECT_FALSE(player.busy_at(period(496)));
}

TEST_F(TonePlayerTest, TheSpeakerLearnsOfEachToneWhenItIsQueuedNotWhenTheHoldEnds) {
    // The results screen's tones: the third call is held until the first tone is in its last
    // period, but the speaker knew of all three at once, a whole tone ahead of each boundary.
    player.play_tone(500, 5);
    player.play_tone(1000, 5);
    player.play_tone(1500, 5);
    EXPECT_EQ(host.told_at, (std::vector<Nanos>{0ns, 0ns, 0ns}));
    EXPECT_EQ(host.clock, period(165));
    // A fourth call is told at once too, while the hold runs to the second tone's last period.
    player.play_tone(500, 5);
    ASSERT_EQ(host.told_at.size(), 4u);
    EXPECT_EQ(host.told_at[3], period(165));
    EXPECT_EQ(host.played[3], (ToneSegment{0ns, 496, 165, 2386}));
    EXPECT_EQ(host.clock, period(330));
}

TEST_F(TonePlayerTest, WrongAnswerToneHoldsOnlyWhileAnEarlierOneSounds) {
    player.play_tone(1000, 10);
    EXPECT_EQ(host.clock, 0ns);

    // The next wrong answer after the tone has ended: at once, in a new run.
    host.clock = 1s;
    player.play_tone(1000, 10);
    EXPECT_TRUE(host.waits.empty());
    ASSERT_EQ(host.played.size(), 2u);
    EXPECT_EQ(host.played[1], (ToneSegment{1s, 1, 330, 1193}));

    // One while it still sounds: held until that tone is in its last period, then follows it.
    host.clock = 1s + 100ms;
    player.play_tone(1000, 10);
    EXPECT_EQ(host.clock, 1s + period(330));
    ASSERT_EQ(host.played.size(), 3u);
    EXPECT_EQ(host.played[2], (ToneSegment{1s, 331, 330, 1193}));
}

TEST_F(TonePlayerTest, RunEndsExactlyAtTheEndOfItsLastTone) {
    struct Case {
        Nanos at;
        ToneSegment expected;
    };
    const Case cases[] = {
        {period(166) - 1ns, {0ns, 166, 165, 1193}},  // in the last period: follows
        {period(166), {period(166), 1, 165, 1193}},  // ended: a new run
        {period(165) - 1ns, {0ns, 166, 165, 1193}},  // two periods left: waits
    };
    for (const Case& c : cases) {
        FakeHost fresh;
        Player tones(fresh);
        tones.play_tone(500, 5);
        fresh.clock = c.at;
        tones.play_tone(1000, 5);
        ASSERT_EQ(fresh.played.size(), 2u);
        EXPECT_EQ(fresh.played[1], c.expected) << c.at.count();
        EXPECT_EQ(fresh.clock, std::max(c.at, period(165))) << c.at.count();
    }
}

TEST_F(TonePlayerTest, ZeroDurationStopsAtOnceAndDropsTheQueue) {
    player.play_tone(500, 5);
    player.play_tone(1000, 5);
    host.clock = 50ms;
    player.play_tone(1000, 0);
    EXPECT_EQ(host.stops, std::vector<Nanos>{50ms});
    EXPECT_TRUE(host.waits.empty());
    EXPECT_FALSE(player.busy_at(50ms));

    // The next tone starts a new run at once.
    player.play_tone(1500, 5);
    EXPECT_EQ(host.clock, 50ms);
    EXPECT_EQ(host.played.back(), (ToneSegment{50ms, 1, 165, 795}));
}

TEST_F(TonePlayerTest, StopCutsOffWhatSounds) {
    player.play_tone(1000, 10);
    host.clock = 10ms;
    player.stop();
    EXPECT_EQ(host.stops, std::vector<Nanos>{10ms});
    EXPECT_FALSE(player.busy_at(20ms));
}

TEST_F(TonePlayerTest, BellWaitsForEveryToneAndCutsNoneShort) {
    player.play_tone(500, 5);
    player.play_tone(1000, 5);
    player.bell();
    EXPECT_EQ(host.clock, period(331));  // the end of the second tone
    EXPECT_TRUE(host.stops.empty());
    ASSERT_EQ(host.played.size(), 3u);
    const ToneSegment& beep = host.played[2];
    EXPECT_EQ(beep.run_start, period(331));
    EXPECT_EQ(beep.first_period, 1u);
    EXPECT_NEAR(1'193'180.0 / beep.divisor, 800, 10);
    EXPECT_NEAR(beep.length * 2048 / 1'193'180.0, 0.2, 0.02);

    // With nothing sounding the bell rings at once.
    FakeHost idle;
    Player quiet(idle);
    quiet.bell();
    EXPECT_TRUE(idle.waits.empty());
    EXPECT_EQ(idle.played.size(), 1u);
}

}  // namespace
