#include "tone_analysis.hpp"

#include <cmath>

namespace zumplek::bench {

namespace {

struct Span {
    std::size_t begin, end;  // first sounding sample, one past the last
};

std::vector<Span> sounding_spans(const std::vector<std::int16_t>& s, std::size_t silent_run) {
    std::vector<Span> spans;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0) ++i;
        if (i == s.size()) break;
        Span span{i, i + 1};
        std::size_t zeros = 0;
        for (; i < s.size(); ++i) {
            if (s[i] != 0) {
                zeros = 0;
                span.end = i + 1;
            } else if (++zeros >= silent_run) {
                break;
            }
        }
        spans.push_back(span);
    }
    return spans;
}

// Zero crossings between samples of opposite sign, placed by linear interpolation.
std::vector<double> crossings(const std::vector<std::int16_t>& s, const Span& span) {
    std::vector<double> found;
    std::size_t last = span.begin;  // the last sample that was not zero
    for (std::size_t i = span.begin + 1; i < span.end; ++i) {
        if (s[i] == 0) continue;
        if ((s[i] > 0) != (s[last] > 0)) {
            const double a = s[last], b = s[i];
            found.push_back(static_cast<double>(last) +
                            a / (a - b) * static_cast<double>(i - last));
        }
        last = i;
    }
    return found;
}

// A stretch of crossings a half cycle apart at one pitch.
struct Group {
    std::size_t first, last;  // indices into the crossings
};

bool same_pitch(double h1, double h2) {
    return std::abs(h1 - h2) <= 0.03 * std::max(h1, h2);
}

}  // namespace

std::vector<FoundTone> find_tones(const std::vector<std::int16_t>& samples, int sample_rate,
                                  std::size_t silent_run) {
    std::vector<FoundTone> tones;
    for (const Span& span : sounding_spans(samples, silent_run)) {
        const std::vector<double> t = crossings(samples, span);
        // Groups of consecutive half cycles of one length; the one half cycle in which the
        // pitch changes belongs to neither of the groups beside it.
        std::vector<Group> groups;
        std::size_t k = 0;
        while (k + 1 < t.size()) {
            std::size_t j = k + 1;
            while (j + 1 < t.size() && same_pitch(t[j + 1] - t[j], t[k + 1] - t[k])) ++j;
            if (j - k >= 4) {
                groups.push_back({k, j});
                k = j;
            } else {
                ++k;  // too short to be a tone of its own: part of a change of pitch
            }
        }
        const auto rate = [&](const Group& g) {  // cycles per sample
            return 0.5 * static_cast<double>(g.last - g.first) / (t[g.last] - t[g.first]);
        };
        if (groups.empty()) {
            tones.push_back(
                {static_cast<double>(span.begin), static_cast<double>(span.end), 0, false});
            continue;
        }
        double begin = static_cast<double>(span.begin);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const double dt = rate(groups[g]);
            double end = static_cast<double>(span.end);
            if (g + 1 < groups.size()) {
                // The phase runs on through the change: from the last crossing of this tone to
                // the first of the next it advances by whole half cycles, at this tone's rate
                // before the boundary and at the next one's after it.
                const double ta = t[groups[g].last], tb = t[groups[g + 1].first];
                const double dn = rate(groups[g + 1]);
                const double half_cycles = std::round((tb - ta) * (dt + dn));
                end = (0.5 * half_cycles - tb * dn + ta * dt) / (dt - dn);
            }
            tones.push_back({begin, end, dt * sample_rate, g > 0});
            begin = end;
        }
    }
    return tones;
}

}  // namespace zumplek::bench
