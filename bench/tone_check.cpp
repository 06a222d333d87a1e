// Checks the tones of a WAV capture against the tones the drill plays: every length a whole
// number of timer periods (N x 2048 / 1,193,180 s), every pitch 1,193,180 / divisor Hz, and the
// results screen's three tones one after another with no gap.
//
//   bench_tone_check FILE.wav [--within-ms MS]
//
// Without --within-ms a length must be N periods to the sample (less than one sample off the
// exact length); with it, within MS milliseconds. Prints one line per tone, then a summary:
//   summary tones T lengths_ok L pitches_ok P max_length_error_ms E max_pitch_error_hz H
//           results_runs R gapless G
// and exits 0 when every check held (and at least one tone was found).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "support/read_wav.hpp"
#include "tone_analysis.hpp"

namespace {

using zumplek::TIMER_HZ;
using zumplek::TIMER_PERIOD_DIVISOR;

// The tones the drill plays: periods and divisor.
struct Known {
    int periods;
    int divisor;
};
constexpr Known KNOWN[] = {{330, 1193}, {165, 2386}, {165, 1193}, {165, 795}};

// A pitch read from a few hundred cycles is good to a few hundredths of a hertz.
constexpr double PITCH_TOLERANCE_HZ = 0.05;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.wav [--within-ms MS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    double within_ms = -1;
    if (argc == 4 && std::string(argv[2]) == "--within-ms") within_ms = std::atof(argv[3]);

    std::vector<std::int16_t> samples;
    int rate = 0;
    std::string error;
    if (!zumplek::read_wav(path, samples, rate, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const auto tones = zumplek::bench::find_tones(samples, rate);

    int lengths_ok = 0, pitches_ok = 0, results_runs = 0, gapless = 0;
    double worst_length_ms = 0, worst_pitch_hz = 0;
    std::vector<int> matched(tones.size(), -1);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const auto& tone = tones[i];
        const double length = std::round(tone.end) - std::round(tone.begin);
        // The known tone nearest in pitch, then in length.
        int best = -1;
        double best_score = 1e300;
        for (int k = 0; k < static_cast<int>(std::size(KNOWN)); ++k) {
            const double hz = static_cast<double>(TIMER_HZ) / KNOWN[k].divisor;
            const double exact = static_cast<double>(KNOWN[k].periods) * TIMER_PERIOD_DIVISOR *
                                 rate / static_cast<double>(TIMER_HZ);
            const double score = std::abs(tone.hz - hz) / hz + std::abs(length - exact) / exact;
            if (score < best_score) best_score = score, best = k;
        }
        matched[i] = best;
        const double hz = static_cast<double>(TIMER_HZ) / KNOWN[best].divisor;
        const double exact = static_cast<double>(KNOWN[best].periods) * TIMER_PERIOD_DIVISOR *
                             rate / static_cast<double>(TIMER_HZ);
        const double length_error = length - exact;
        const double length_error_ms = 1000.0 * length_error / rate;
        const bool length_ok =
            within_ms < 0 ? std::abs(length_error) < 1.0 : std::abs(length_error_ms) <= within_ms;
        const bool pitch_ok = std::abs(tone.hz - hz) <= PITCH_TOLERANCE_HZ;
        lengths_ok += length_ok;
        pitches_ok += pitch_ok;
        worst_length_ms = std::max(worst_length_ms, std::abs(length_error_ms));
        worst_pitch_hz = std::max(worst_pitch_hz, std::abs(tone.hz - hz));
        std::printf(
            "tone at %.4f s: %.0f samples (N=%d: %.2f) %s; %.3f Hz (1193180/%d = %.3f) %s%s\n",
            tone.begin / rate, length, KNOWN[best].periods, exact, length_ok ? "ok" : "WRONG",
            tone.hz, KNOWN[best].divisor, hz, pitch_ok ? "ok" : "WRONG",
            tone.follows_previous ? ", follows the one before with no gap" : "");
    }
    // The results screen: 500, 1000 and 1500 Hz of 165 periods each.
    for (std::size_t i = 0; i + 2 < tones.size(); ++i) {
        if (matched[i] == 1 && matched[i + 1] == 2 && matched[i + 2] == 3) {
            ++results_runs;
            if (tones[i + 1].follows_previous && tones[i + 2].follows_previous) ++gapless;
        }
    }
    const int count = static_cast<int>(tones.size());
    std::printf(
        "summary tones %d lengths_ok %d pitches_ok %d max_length_error_ms %.3f "
        "max_pitch_error_hz %.3f results_runs %d gapless %d\n",
        count, lengths_ok, pitches_ok, worst_length_ms, worst_pitch_hz, results_runs, gapless);
    const bool all = count > 0 && lengths_ok == count && pitches_ok == count && results_runs > 0 &&
                     gapless == results_runs;
    return all ? 0 : 1;
}
