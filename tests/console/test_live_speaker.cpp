// The speaker on a device that pulls blocks, driven by the console's tones on a simulated
// clock and a simulated device: for every phase of the device's block grid against a run's
// start, for blocks of 256 to 4096 samples, for a device already open, one opened for the
// run's first tone (taking 5 ms to open) and one that comes up only once the run is under
// way, with a device clock equal to the program's or 7 % fast (as SDL's dummy driver is), the
// device renders exactly the model's samples: the tones rendered on their own from the run's
// start.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/sdl/live_speaker.hpp"
#include "platform/sound/tone_renderer.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

// Program time of sample `n` on a 48,000 Hz clock that starts at `origin`.
Nanos sample_time(Nanos origin, std::int64_t n) {
    return origin + Nanos(n * 62'500 / 3);
}

// A device that renders `block` samples every block's time, from its first callback on.
class SimulatedDevice {
public:
    // `permille`: the device's rate against the program clock's (1000: the same).
    SimulatedDevice(LiveSpeaker& speaker, std::size_t block, std::int64_t permille)
        : speaker_(speaker), block_(block), permille_(permille) {}

    // Opens the device; its first callback comes at `first_callback`.
    void open(Nanos first_callback) {
        speaker_.device_opened(block_);
        open_ = true;
        first_ = first_callback;
        callbacks_ = 0;
    }
    // Runs every callback due by `t`.
    void run_until(Nanos t) {
        while (open_) {
            const Nanos due = sample_time(
                first_, static_cast<std::int64_t>(callbacks_ * block_) * 1000 / permille_);
            if (due > t) return;
            const std::size_t at = rendered.size();
            rendered.resize(at + block_);
            speaker_.render(rendered.data() + at, block_);
            ++callbacks_;
        }
    }

    std::vector<std::int16_t> rendered;

private:
    LiveSpeaker& speaker_;
    std::size_t block_;
    std::int64_t permille_;
    bool open_ = false;
    Nanos first_{0};
    std::size_t callbacks_ = 0;
};

// The console's platform: a clock that the device follows, and the live speaker.
class Host final : public Platform {
public:
    Host(LiveSpeaker& speaker, SimulatedDevice& device) : speaker_(speaker), device_(device) {}
    void present(const Frame&) override {}
    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        if (!deadline) throw std::logic_error("no key is ever typed here");
        advance(*deadline);
        return std::nullopt;
    }
    Nanos now() const override { return clock; }
    void speaker_play(const ToneSegment& tone) override {
        device_.run_until(clock);
        if (open_with_next_tone) {
            // Opening takes the program's time, then the device's first block comes.
            open_with_next_tone = false;
            clock += OPENING;
            device_.open(clock + first_block_after);
        }
        told.push_back(tone);
        speaker_.play(tone);
    }
    void speaker_stop(Nanos) override {
        device_.run_until(clock);
        speaker_.stop();
    }
    void advance(Nanos t) {
        if (t < clock) return;
        device_.run_until(t);
        clock = t;
    }

    static constexpr Nanos OPENING = std::chrono::milliseconds(5);
    Nanos clock{0};
    std::vector<ToneSegment> told;
    bool open_with_next_tone = false;
    Nanos first_block_after{0};

private:
    LiveSpeaker& speaker_;
    SimulatedDevice& device_;
};

enum class Opened { before, for_the_first_tone, once_under_way };

struct Case {
    std::size_t block;
    Opened opened;
    std::int64_t permille;  // the device's rate against the program clock
};

std::string name(const Case& c) {
    const char* opened[] = {"OpenBefore", "OpenedForTheFirstTone", "OpenedOnceUnderWay"};
    return opened[static_cast<int>(c.opened)] + std::to_string(c.block) +
           (c.permille == 1000 ? "" : "Fast");
}

class LiveSpeakerTest : public ::testing::TestWithParam<Case> {};

// The run: three tones as the results screen plays them (the third is held until the first is
// in its last period), then a pause; with `late_call`, another tone called only when the one
// before it is in its very last timer period (the latest the waiting rule lets it join the
// run) comes before the pause. On a device whose clock is the program's the tones are short
// (two units: 66 periods, 5,437 samples, just longer than the largest block, as each tone is
// told a tone ahead); on one that runs ahead of the program they are the results screen's own
// (5 units, 165 periods), long enough for the device to get well ahead of it within one.
struct ToneRun {
    double duration;
    std::uint64_t periods;
    bool late_call;
};
const ToneRun SHORT_TONES{2, 66, false};
const ToneRun RESULTS_TONES{5, 165, false};

void play_the_run(Console& player, Host& host, const ToneRun& run, Nanos start, Opened opened,
                  SimulatedDevice& device, std::int64_t block) {
    player.play_tone(500, run.duration);
    player.play_tone(1000, run.duration);
    player.play_tone(1500, run.duration);
    if (opened == Opened::once_under_way) device.open(host.clock + sample_time(0ns, 3 * block));
    if (run.late_call) {
        host.advance(start + period_offset(3 * run.periods));  // the third tone's last period
        player.play_tone(1000, run.duration);
    }
    player.play_tone(0, run.duration);
}

TEST_P(LiveSpeakerTest, RendersTheModelsSamplesAtEveryPhaseOfTheBlockGrid) {
    const Case c = GetParam();
    const auto block = static_cast<std::int64_t>(c.block);
    const ToneRun& run = c.permille == 1000 ? SHORT_TONES : RESULTS_TONES;
    const int tones = run.late_call ? 5 : 4;
    // Every phase on the program's clock; on a fast one every 16th (the phase matters less
    // than how far the device gets ahead).
    const std::int64_t phase_step = c.permille == 1000 ? 1 : 16;
    // The model: the tones rendered on their own from their run's start at sample 0.
    std::vector<std::int16_t> model;
    {
        LiveSpeaker speaker;
        SimulatedDevice device(speaker, c.block, 1000);
        Host host(speaker, device);
        Console player(host, ConsoleStreams{});
        play_the_run(player, host, run, 0ns, Opened::before, device, block);
        ASSERT_EQ(host.told.size(), static_cast<std::size_t>(tones));
        ToneRenderer renderer;
        for (const ToneSegment& tone : host.told) renderer.play(tone, 0);
        model.resize(static_cast<std::size_t>(samples_for_periods(1 + tones * run.periods)) + 100);
        renderer.render(model.data(), model.size());
    }
    const std::int64_t sounding =
        samples_for_periods(1 + (tones - 1) * run.periods) - samples_for_periods(1);

    for (std::int64_t phase = 0; phase < block; phase += phase_step) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        LiveSpeaker speaker;
        SimulatedDevice device(speaker, c.block, c.permille);
        Host host(speaker, device);
        // Earlier tones' blocks of silence, and where the run's start falls in the block grid.
        const Nanos start = 1s;
        if (c.opened == Opened::before) device.open(sample_time(start, phase - block));
        host.advance(start);
        if (c.opened == Opened::for_the_first_tone) {
            host.open_with_next_tone = true;
            host.first_block_after = sample_time(0ns, phase);
        }
        Console player(host, ConsoleStreams{});
        const std::int64_t position_when_told = speaker.position();
        play_the_run(player, host, run, start, c.opened, device, block);
        const std::int64_t needed = speaker.run_start_sample() + std::ssize(model);
        while (std::ssize(device.rendered) < needed) host.advance(host.clock + 1ms);

        // The run begins at the device's next sample when it was told, after one block of
        // silence on a device opened for it.
        const std::int64_t begin = speaker.run_start_sample();
        EXPECT_EQ(begin, position_when_told + (c.opened == Opened::for_the_first_tone ? block : 0));
        const std::vector<std::int16_t>& out = device.rendered;
        std::int64_t mismatches = 0, first_mismatch = -1;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto at = static_cast<std::int64_t>(i) - begin;
            const std::int16_t expected =
                at >= 0 && at < std::ssize(model) ? model[static_cast<std::size_t>(at)] : 0;
            if (out[i] != expected && mismatches++ == 0) first_mismatch = at;
        }
        EXPECT_EQ(mismatches, 0) << "first at sample " << first_mismatch << " of the run";
        if (mismatches > 0) break;  // one phase that fails tells enough
        // The model itself sounds for the tones' whole length, then pauses.
        std::int64_t loud = 0;
        for (const std::int16_t s : model) loud += s != 0 ? 1 : 0;
        EXPECT_GT(loud, sounding - 100);
        EXPECT_LE(loud, sounding);
    }
}

// A tone called in the last period of the one before it may come after the device rendered
// that boundary (a device renders up to a block ahead of the program's clock). It then starts
// whole at the device's next sample, and the rest of the run with it: a gap of less than one
// block, every tone at its length, the run's earlier tones untouched.
TEST(LiveSpeaker, AToneToldAfterItsBoundaryWasRenderedStartsWholeWithinABlock) {
    constexpr std::int64_t block = 512;
    const ToneRun run{0.5, 16, true};
    int late_phases = 0;
    for (std::int64_t phase = 0; phase < block; ++phase) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        LiveSpeaker speaker;
        SimulatedDevice device(speaker, block, 1000);
        Host host(speaker, device);
        const Nanos start = 1s;
        device.open(sample_time(start, phase - block));
        host.advance(start);
        Console player(host, ConsoleStreams{});
        const std::int64_t begin = speaker.position();
        play_the_run(player, host, run, start, Opened::before, device, block);
        const std::int64_t shift = speaker.run_start_sample() - begin;
        EXPECT_GE(shift, 0);
        EXPECT_LT(shift, block);
        late_phases += shift > 0 ? 1 : 0;

        ToneRenderer model;
        for (std::size_t i = 0; i < host.told.size(); ++i) {
            model.play(host.told[i], begin + (i < 3 ? 0 : shift));
        }
        const std::int64_t end = speaker.run_start_sample() + samples_for_periods(1 + 5 * 16);
        while (std::ssize(device.rendered) < end + block) host.advance(host.clock + 1ms);
        std::vector<std::int16_t> expected(device.rendered.size());
        model.render(expected.data(), expected.size());
        ASSERT_EQ(device.rendered, expected);
    }
    EXPECT_GT(late_phases, 0) << "the call was never late: the test shows nothing";
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Opened opened :
         {Opened::before, Opened::for_the_first_tone, Opened::once_under_way}) {
        for (const std::size_t block : {256u, 441u, 512u, 1024u, 4096u}) {
            for (const std::int64_t permille : {1000, 1070})
                all.push_back({block, opened, permille});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Blocks, LiveSpeakerTest, ::testing::ValuesIn(cases()),
                         [](const auto& test) { return name(test.param); });

}  // namespace
}  // namespace zumplek
