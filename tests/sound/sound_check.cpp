// Compares a recording of the speaker (16-bit mono at 48,000 Hz, raw little-endian or WAV)
// with the model of its tones, sample for sample: each run of tones in the recording must be
// exactly what the tone renderer makes of that run from its start, with silence around it.
//
//   sound_check RECORDING RUN...
//
// A RUN lists its tones as DIVISOR:PERIODS joined by commas ("2386:165,1193:165,795:165").
// Prints one line per run and ends with 0 when every run is found, in order, and exact.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound/tone_renderer.hpp"
#include "support/read_wav.hpp"

namespace {

using zumplek::ToneSegment;

// Silence this long (100 ms) parts two runs.
constexpr std::size_t RUN_GAP = 4800;

std::vector<ToneSegment> parse_run(const std::string& text) {
    std::vector<ToneSegment> tones;
    std::uint64_t period = 1;  // a run's first tone starts at its first timer period
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto colon = item.find(':');
        const auto divisor = static_cast<std::uint16_t>(std::stoul(item.substr(0, colon)));
        const auto length = static_cast<std::uint32_t>(std::stoul(item.substr(colon + 1)));
        tones.push_back(ToneSegment{zumplek::Nanos{0}, period, length, divisor});
        period += length;
    }
    return tones;
}

bool read_samples(const std::string& path, std::vector<std::int16_t>& samples) {
    if (path.ends_with(".wav")) {
        int rate = 0;
        std::string error;
        if (!zumplek::read_wav(path, samples, rate, error)) {
            std::fprintf(stderr, "sound_check: %s\n", error.c_str());
            return false;
        }
        return rate == zumplek::SAMPLE_RATE;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    if (!file && !file.eof()) return false;
    samples.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_check RECORDING RUN...\n");
        return 2;
    }
    std::vector<std::int16_t> recording;
    if (!read_samples(argv[1], recording)) {
        std::fprintf(stderr, "sound_check: cannot read %s\n", argv[1]);
        return 1;
    }
    // The runs in the recording: stretches of sound parted by RUN_GAP samples of silence.
    struct Found {
        std::size_t begin, end;
    };
    std::vector<Found> found;
    std::size_t zeros = RUN_GAP;
    for (std::size_t i = 0; i < recording.size(); ++i) {
        if (recording[i] == 0) {
            ++zeros;
            continue;
        }
        if (zeros >= RUN_GAP) found.push_back({i, i + 1});
        found.back().end = i + 1;
        zeros = 0;
    }
    const int expected = argc - 2;
    bool all_exact = static_cast<int>(found.size()) == expected;
    std::printf("%zu runs found, %d expected\n", found.size(), expected);
    for (int r = 0; r < expected && r < static_cast<int>(found.size()); ++r) {
        const std::vector<ToneSegment> tones = parse_run(argv[r + 2]);
        zumplek::ToneRenderer renderer;
        for (const ToneSegment& tone : tones) renderer.play(tone, 0);
        const ToneSegment& last = tones.back();
        // The run with a block of silence on either side.
        const std::int64_t lead = zumplek::samples_for_periods(1);
        std::vector<std::int16_t> model(static_cast<std::size_t>(
            zumplek::samples_for_periods(last.first_period + last.length) + RUN_GAP));
        renderer.render(model.data(), model.size());
        const auto start = static_cast<std::int64_t>(found[static_cast<std::size_t>(r)].begin);
        std::size_t mismatches = 0;
        std::int64_t first = -1;
        for (std::int64_t k = -static_cast<std::int64_t>(RUN_GAP) / 2; k < std::ssize(model); ++k) {
            const std::int64_t at = start - lead + k;
            const std::int16_t want = k >= 0 ? model[static_cast<std::size_t>(k)] : 0;
            const std::int16_t got = at >= 0 && at < std::ssize(recording)
                                         ? recording[static_cast<std::size_t>(at)]
                                         : std::int16_t{0};
            if (got != want && mismatches++ == 0) first = k - lead;
        }
        const std::size_t length = found[static_cast<std::size_t>(r)].end - found[r].begin;
        std::printf("run %d: at sample %lld, %zu samples sounding, %s", r + 1,
                    static_cast<long long>(start), length, mismatches == 0 ? "exact\n" : "");
        if (mismatches != 0) {
            std::printf("%zu samples differ, the first %lld samples into the run\n", mismatches,
                        static_cast<long long>(first));
            all_exact = false;
        }
    }
    return all_exact ? 0 : 1;
}
