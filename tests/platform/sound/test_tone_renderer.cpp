/*
 * Checks the samples a ToneRenderer produces against positions and pitches worked out separately
 * with plain arithmetic. A Tone gives a tone's place in timer periods; render_tones queues a list
 * of them, draws the samples in uneven blocks through render, and the tests look for silence, sign
 * changes and peaks between begin() and end(). One test also sends the samples through a WAV file
 * before measuring them. The renderer keeps its position between calls, so later buffers are
 * indexed from where the previous one stopped. The last test covers the error texts of read_wav
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "platform/sound/tone_renderer.hpp"
#include "platform/sound/wav_file.hpp"
#include "support/read_wav.hpp"

using namespace zumplek;
using namespace std::chrono_literals;

namespace {

// floor(periods x 2048 x 48,000 / 1,193,180), written out plainly for the small counts here.
std::int64_t expected_samples(std::int64_t periods) {
    // The whole count is multiplied before the one division, so rounding happens once: 165 periods
    // give 16,220,160,000 / 1,193,180 = 13,594, where 165 times the 82 samples of one period would
    // give only 13,530. The product fits 64 bits up to about 93 billion periods.
    return periods * 98'304'000 / 1'193'180;
}

std::vector<std::int16_t> render(ToneRenderer& renderer, std::size_t total) {
    // Filled with a value other than zero, so that a sample left unwritten fails the silence
    // checks instead of passing as silence.
    std::vector<std::int16_t> out(total, 1234);
    // Odd block sizes, so that blocks end inside tones and at their edges.
    for (std::size_t at = 0; at < total;) {
        // The last block is cut to what is left: 30,000 samples take 30 blocks of 997 and one of
        // 90.
        const std::size_t block = std::min<std::size_t>(997, total - at);
        renderer.render(out.data() + at, block);
        at += block;
    }
    return out;
}

// Where the wave changes sign (zero samples skipped), within [from, to).
std::vector<std::int64_t> sign_changes(const std::vector<std::int16_t>& s, std::int64_t from,
                                       std::int64_t to) {
    std::vector<std::int64_t> changes;
    // Zero means no sign seen yet, so the first sound in the range sets the sign without counting
    // as a change.
    int last = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const int sign = (s[i] > 0) - (s[i] < 0);
        if (sign == 0) continue;
        // The index is that of the first sample with the new sign: 5, 0, -5 gives one change, at
        // the -5.
        if (last != 0 && sign != last) changes.push_back(i);
        last = sign;
    }
    return changes;
}

bool all_zero(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t to) {
    for (std::int64_t i = from; i < to; ++i) {
        if (s[i] != 0) return false;
    }
    return true;
}

// Both edges are floored from the start of the run, so tones that follow each other in periods
// share a sample as edge: 1 + 165 = 166 puts the first seam of the results at 1000 + 13,676 =
// 14,676. end() is the first sample after the tone.
struct Tone {
    std::uint64_t first_period;
    std::uint32_t length;
    std::uint16_t divisor;
    std::int64_t run_start_sample;
    std::int64_t begin() const { return run_start_sample + expected_samples(first_period); }
    std::int64_t end() const { return run_start_sample + expected_samples(first_period + length); }
    double hz() const { return 1'193'180.0 / divisor; }
};

constexpr std::int64_t RESULTS_RUN = 1000;
constexpr std::int64_t WRONG_ANSWER_RUN = 60'000;

// The results screen's three tones in one run, then a wrong answer's tone in a run of its own.
std::vector<Tone> quiz_tones() {
    // Each of the three lasts 165 periods, about 0.28 s, at about 500, 1000 and 1501 Hz. Together
    // they fill samples 1,082 to 41,863, which leaves silence before the last tone begins at
    // 60,082.
    return {{1, 165, 2386, RESULTS_RUN},
            {166, 165, 1193, RESULTS_RUN},
            {331, 165, 795, RESULTS_RUN},
            {1, 330, 1193, WRONG_ANSWER_RUN}};
}

std::vector<std::int16_t> render_tones(const std::vector<Tone>& tones) {
    ToneRenderer renderer;
    for (const Tone& t : tones) {
        renderer.play(ToneSegment{0ns, t.first_period, t.length, t.divisor}, t.run_start_sample);
    }
    // Needs at least one tone, with the one that ends last at the back of the list. The 2,000
    // samples beyond it show whether silence returns.
    return render(renderer, static_cast<std::size_t>(tones.back().end() + 2000));
}

TEST(ToneRendererTest, PeriodsAndTimesGiveExactSamples) {
    EXPECT_EQ(samples_for_periods(0), 0);
    EXPECT_EQ(samples_for_periods(1), 82);
    EXPECT_EQ(samples_for_periods(165), expected_samples(165));
    EXPECT_EQ(samples_for_periods(65'535), expected_samples(65'535));
    EXPECT_EQ(samples_for_periods(59'659), 4'915'200);  // exactly 2048 x 48,000 / 20
    // Far on, where the plain product would overflow, nothing drifts.
    EXPECT_EQ(samples_for_periods(59'659ull * 4'000'000'000ull + 1),
              4'915'200ll * 4'000'000'000ll + 82);

    EXPECT_EQ(sample_at(0ns), 0);
    // Times round up to a whole sample, while periods round down: 1 ns is already past sample 0,
    // so it gives 1.
    EXPECT_EQ(sample_at(1ns), 1);
    EXPECT_EQ(sample_at(20'833ns), 1);  // a sample lasts 20,833.3 ns
    EXPECT_EQ(sample_at(20'834ns), 2);
    EXPECT_EQ(sample_at(1s), 48'000);
    EXPECT_EQ(sample_at(1h), 48'000ll * 3600);
}

TEST(ToneRendererTest, QuizTonesHaveExactLengthsPitchesAndNoGaps) {
    const std::vector<Tone> tones = quiz_tones();
    const std::vector<std::int16_t> rendered = render_tones(tones);

    // Through a WAV file and back.
    const auto dir = std::filesystem::path(::testing::TempDir()) / "zumplek_tone_renderer";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "quiz_tones.wav").string();
    std::string error;
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, error)) << error;
    writer.append(rendered.data(), rendered.size());
    ASSERT_TRUE(writer.finish(error)) << error;
    std::vector<std::int16_t> samples;
    int rate = 0;
    ASSERT_TRUE(read_wav(path, samples, rate, error)) << error;
    EXPECT_EQ(rate, 48'000);
    // A mismatch must end the test here, since the checks below index `samples` with positions
    // taken from the tones.
    ASSERT_EQ(samples, rendered);
    EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * rendered.size());

    const Tone& first = tones[0];
    const Tone& last_of_run = tones[2];
    const Tone& wrong = tones[3];
    const auto size = static_cast<std::int64_t>(samples.size());
    // Silence outside the tones, sound from the first sample of a run to its last.
    EXPECT_TRUE(all_zero(samples, 0, first.begin()));
    EXPECT_TRUE(all_zero(samples, last_of_run.end(), wrong.begin()));
    EXPECT_TRUE(all_zero(samples, wrong.end(), size));
    for (const auto& [begin, end] :
         {std::pair{first.begin(), last_of_run.end()}, std::pair{wrong.begin(), wrong.end()}}) {
        EXPECT_NE(samples[begin], 0);
        EXPECT_NE(samples[end - 1], 0);
        for (std::int64_t i = begin + 1; i < end; ++i) {
            // A lone zero may be the wave crossing from one sign to the other; two in a row count
            // as a gap.
            ASSERT_FALSE(samples[i - 1] == 0 && samples[i] == 0) << "a gap at sample " << i;
        }
    }

    for (std::size_t k = 0; k < tones.size(); ++k) {
        const Tone& t = tones[k];
        const double half_period = SAMPLE_RATE / t.hz() / 2;
        const std::vector<std::int64_t> edges = sign_changes(samples, t.begin(), t.end());
        // Without two changes there is no half cycle to measure, and front() and back() below need
        // a list that is not empty.
        ASSERT_GE(edges.size(), 2u) << k;
        // Every half cycle lasts as the pitch says, to within the sample grid.
        for (std::size_t i = 1; i < edges.size(); ++i) {
            EXPECT_NEAR(edges[i] - edges[i - 1], half_period, 1.0) << k << " at " << edges[i];
        }
        const double cycles = (t.end() - t.begin()) / half_period / 2;
        EXPECT_NEAR(edges.size() / 2.0, cycles, 1.0) << k;
        // n changes enclose n - 1 half cycles, so the partial ones at both ends of the tone do not
        // distort the pitch.
        const double measured =
            SAMPLE_RATE * (edges.size() - 1) / 2.0 / (edges.back() - edges.front());
        EXPECT_NEAR(measured, t.hz(), t.hz() * 0.002) << k;

        int loudest = 0;
        for (std::int64_t i = t.begin(); i < t.end(); ++i) {
            loudest = std::max(loudest, std::abs(int{samples[i]}));
        }
        EXPECT_LE(loudest, ToneRenderer::AMPLITUDE) << k;
        EXPECT_GE(loudest, ToneRenderer::AMPLITUDE * 0.99) << k;
    }

    // At a seam the wave runs on: the half cycle across it is neither cut short nor drawn out.
    for (std::size_t k = 1; k < 3; ++k) {
        const std::int64_t seam = tones[k].begin();
        const auto before = sign_changes(samples, tones[k - 1].begin(), seam);
        const auto after = sign_changes(samples, seam, tones[k].end());
        const std::int64_t across = after.front() - before.back();
        const double half_before = SAMPLE_RATE / tones[k - 1].hz() / 2;
        const double half_after = SAMPLE_RATE / tones[k].hz() / 2;
        // The half cycle across the seam may mix both pitches, so it must lie between their
        // lengths, give or take a sample: at the first seam, between 24 and 48, so 23 to 48 whole
        // samples pass.
        EXPECT_GE(across, std::min(half_before, half_after) - 1) << "seam " << k;
        EXPECT_LE(across, std::max(half_before, half_after) + 1) << "seam " << k;
    }
}

TEST(ToneRendererTest, SilentPauseIsSilentAndFillsExactlyItsSamples) {
    // The silent pause (divisor 18) in each place of the results run, and a run of pauses.
    const std::vector<std::set<std::size_t>> silent_sets = {{0}, {1}, {2}, {0, 1, 2}};
    for (const auto& silent : silent_sets) {
        std::vector<Tone> tones = quiz_tones();
        tones.pop_back();
        // Only the pitch changes. The periods stay, so begin() and end() still mark the same
        // samples and the neighbours must not move.
        for (const std::size_t k : silent) tones[k].divisor = 18;
        const std::vector<std::int16_t> samples = render_tones(tones);
        for (std::size_t k = 0; k < tones.size(); ++k) {
            const Tone& t = tones[k];
            if (!silent.contains(k)) continue;
            EXPECT_TRUE(all_zero(samples, t.begin(), t.end())) << k;
            // Sound must reach right up to the pause. This is checked only beside a sounding tone,
            // and k > 0 keeps k - 1 from wrapping round.
            if (k > 0 && !silent.contains(k - 1)) {
                EXPECT_NE(samples[t.begin() - 1], 0) << k;
            }
            if (k < 2 && !silent.contains(k + 1)) {
                EXPECT_NE(samples[t.end()], 0) << k;
            }
        }
        if (silent.size() == 3) {
            EXPECT_TRUE(all_zero(samples, 0, static_cast<std::int64_t>(samples.size())));
        }
    }
}

// The strength of the frequency `hz` in samples [from, to) (one bin of a Fourier transform).
double strength(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t to, double hz) {
    double re = 0, im = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const double angle = 2 * std::numbers::pi * hz * i / SAMPLE_RATE;
        re += s[i] * std::cos(angle);
        im += s[i] * std::sin(angle);
    }
    // Combining both parts makes the result independent of the wave's phase, and dividing by the
    // count makes it independent of length. A sine of amplitude A gives A / 2, a square wave's
    // fundamental about 0.64 A.
    return std::hypot(re, im) / (to - from);
}

TEST(ToneRendererTest, HighPitchesDoNotAlias) {
    // 7,457 Hz: the 5th and 7th harmonics lie above 24 kHz and would fold back to 10,713 Hz
    // and 4,202 Hz, at a fifth and a seventh of the fundamental, if the edges were hard.
    const Tone tone{1, 3000, 160, 0};
    const std::vector<std::int16_t> samples = render_tones({tone});
    const double f = tone.hz();
    const double fundamental = strength(samples, tone.begin(), tone.end(), f);
    EXPECT_GT(fundamental, ToneRenderer::AMPLITUDE * 0.5);
    for (const double alias : {SAMPLE_RATE - 5 * f, 7 * f - SAMPLE_RATE}) {
        EXPECT_LT(strength(samples, tone.begin(), tone.end(), alias), fundamental * 0.05)
            << alias << " Hz";
    }
}

TEST(ToneRendererTest, StopSilencesFromItsSampleOn) {
    ToneRenderer renderer;
    renderer.play(ToneSegment{0ns, 1, 330, 1193}, 0);
    renderer.play(ToneSegment{0ns, 331, 330, 795}, 0);
    std::vector<std::int16_t> head(5000);
    renderer.render(head.data(), head.size());
    // Called at position 5,000 for a sample still to come: it must cut the first tone, which would
    // run to 27,270, and also cancel the second, queued behind it.
    renderer.stop(9000);
    const std::vector<std::int16_t> tail = render(renderer, 60'000);
    EXPECT_NE(tail[9000 - 5000 - 1], 0);
    EXPECT_TRUE(all_zero(tail, 9000 - 5000, static_cast<std::int64_t>(tail.size())));

    // A new run after the stop sounds as scheduled.
    renderer.play(ToneSegment{0ns, 1, 165, 2386}, 70'000);
    const std::vector<std::int16_t> next = render(renderer, 30'000);
    // 5,000 + 60,000 samples are already rendered, so index 0 of `next` is sample 65,000 and the
    // tone begins at index 5,082.
    const std::int64_t begin = 70'000 + expected_samples(1) - 65'000;
    EXPECT_TRUE(all_zero(next, 0, begin));
    EXPECT_NE(next[begin], 0);
    EXPECT_EQ(renderer.position(), 95'000);
}

TEST(WavFileTest, ErrorsNameTheFileAndTheCause) {
    std::string error;
    const std::string missing_dir =
        (std::filesystem::path(::testing::TempDir()) / "no_such_dir" / "x.wav").string();

    std::vector<std::int16_t> samples;
    int rate = 0;
    EXPECT_FALSE(read_wav(missing_dir, samples, rate, error));
    EXPECT_NE(error.find("x.wav"), std::string::npos) << error;

    const auto dir = std::filesystem::path(::testing::TempDir()) / "zumplek_wav";
    std::filesystem::create_directories(dir);
    const std::string not_wav = (dir / "not.wav").string();
    {
        std::FILE* f = std::fopen(not_wav.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is no sound", f);
        // Closing flushes the text to disk, so read_wav meets the whole content and not an empty
        // file.
        std::fclose(f);
    }
    EXPECT_FALSE(read_wav(not_wav, samples, rate, error));
    EXPECT_NE(error.find("not.wav"), std::string::npos) << error;
    EXPECT_NE(error.find("not a RIFF WAVE"), std::string::npos) << error;
}

}  // namespace
