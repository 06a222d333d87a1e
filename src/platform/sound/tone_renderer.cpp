#include "platform/sound/tone_renderer.hpp"

#include <algorithm>
#include <cmath>

namespace zumplek {

namespace {

// Pitches above this are not heard (the silent pause's 66 kHz among them) and render silence.
constexpr double HIGHEST_AUDIBLE_HZ = 20'000.0;
// A tone that starts from silence starts in the middle of its high half, so it begins at
// full amplitude rather than on an edge.
constexpr double PHASE_FROM_SILENCE = 0.25;

// The band-limited step's correction near an edge of a square wave (two-sample PolyBLEP):
// `t` is the phase since the edge (0..1), `dt` the phase step per sample.
double poly_blep(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

}  // namespace

std::int64_t samples_for_periods(std::uint64_t periods) {
    return period_samples<SAMPLE_RATE>(periods);
}

std::int64_t sample_at(Nanos t) {
    // Sample n falls at n x 62,500 / 3 ns; the first one at or after t, rounded up.
    const std::int64_t scaled = t.count() * 3;
    const std::int64_t quotient = scaled / 62'500;
    return quotient + (scaled % 62'500 > 0 ? 1 : 0);
}

void ToneRenderer::set_volume(int volume) {
    amplitude_ = AMPLITUDE * std::clamp(volume, 0, 100) / 100.0;
}

void ToneRenderer::drop_finished() {
    while (!tones_.empty() && tones_.front().end <= position_) tones_.pop_front();
}

bool ToneRenderer::quiet() const {
    return std::none_of(tones_.begin(), tones_.end(),
                        [&](const Scheduled& s) { return s.end > position_; });
}

std::int64_t ToneRenderer::held_until() const {
    return tones_.empty() ? position_ : std::max(position_, tones_.back().end);
}

void ToneRenderer::play(const ToneSegment& tone, std::int64_t run_start_sample) {
    drop_finished();
    const Scheduled next{run_start_sample + samples_for_periods(tone.first_period),
                         run_start_sample + samples_for_periods(tone.first_period + tone.length),
                         tone.divisor};
    if (next.end <= next.begin) return;
    // Tones follow one another; should a new run's first sample fall before the end of what
    // was given before (a rounding of its start), the earlier tone gives way.
    while (!tones_.empty() && tones_.back().begin >= next.begin) tones_.pop_back();
    if (!tones_.empty()) tones_.back().end = std::min(tones_.back().end, next.begin);
    tones_.push_back(next);
}

void ToneRenderer::stop(std::int64_t at) {
    drop_finished();
    while (!tones_.empty() && tones_.back().begin >= at) tones_.pop_back();
    if (!tones_.empty()) tones_.back().end = std::min(tones_.back().end, at);
}

void ToneRenderer::render(std::int16_t* out, std::size_t count) {
    // Runs on the audio thread: it only reads the tones and writes `out`. Finished tones are
    // forgotten by play and stop, on the program's side.
    while (count > 0) {
        const auto next = std::find_if(tones_.begin(), tones_.end(),
                                       [&](const Scheduled& s) { return s.end > position_; });
        std::int64_t stretch = static_cast<std::int64_t>(count);
        if (next != tones_.end() && next->begin <= position_) {
            stretch = std::min(stretch, next->end - position_);
            render_tone(*next, out, static_cast<std::size_t>(stretch));
        } else {
            if (next != tones_.end()) stretch = std::min(stretch, next->begin - position_);
            std::fill_n(out, stretch, std::int16_t{0});
            sounding_ = false;
        }
        position_ += stretch;
        out += stretch;
        count -= static_cast<std::size_t>(stretch);
    }
}

void ToneRenderer::render_tone(const Scheduled& tone, std::int16_t* out, std::size_t count) {
    const double hz =
        tone.divisor == 0 ? HIGHEST_AUDIBLE_HZ + 1.0 : static_cast<double>(TIMER_HZ) / tone.divisor;
    if (hz > HIGHEST_AUDIBLE_HZ) {
        std::fill_n(out, count, std::int16_t{0});
        sounding_ = false;
        return;
    }
    const double dt = hz / SAMPLE_RATE;
    if (!sounding_) phase_ = PHASE_FROM_SILENCE;
    for (std::size_t i = 0; i < count; ++i) {
        // High in the first half of the cycle, low in the second; both edges band-limited.
        double value = phase_ < 0.5 ? 1.0 : -1.0;
        value += poly_blep(phase_, dt);
        value -= poly_blep(std::fmod(phase_ + 0.5, 1.0), dt);
        out[i] = static_cast<std::int16_t>(std::lround(value * amplitude_));
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
    sounding_ = true;
}

}  // namespace zumplek
