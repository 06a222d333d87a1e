/*
 * Renders each tone to samples and passes them to the page with their position in the run. A new
 * run start gets a fresh renderer; later tones continue where the last render ended. Stopping
 * forgets the run, so the next tone opens a new one.
 */
#include "platform/web/web_speaker.hpp"

#include "platform/web/page_contract.hpp"

namespace zumplek {

namespace {

double milliseconds(Nanos t) {
    return std::chrono::duration<double, std::milli>(t).count();
}

}  // namespace

void WebSpeaker::play(const ToneSegment& tone) {
    if (run_start_ != tone.run_start) {
        run_start_ = tone.run_start;
        renderer_ = ToneRenderer{};
        renderer_.set_volume(volume_);
        page_audio_run(milliseconds(tone.run_start));
    }
    // A tone is rendered whole when it is given: Web Audio plays it at its place.
    renderer_.play(tone, 0);
    const std::int64_t first = renderer_.position();
    const std::int64_t end = samples_for_periods(tone.first_period + tone.length);
    // Without this, a negative difference would become a huge size in the resize below.
    if (end <= first) return;
    pcm_.resize(static_cast<std::size_t>(end - first));
    renderer_.render(pcm_.data(), pcm_.size());
    samples_.resize(pcm_.size());
    // -32768 becomes -1.0 and 16384 becomes 0.5.
    for (std::size_t i = 0; i < pcm_.size(); ++i)
        samples_[i] = static_cast<float>(pcm_[i]) / 32768.0F;
    page_audio_samples(static_cast<double>(first), samples_.data(),
                       static_cast<int>(samples_.size()));
}

void WebSpeaker::stop(Nanos at) {
    run_start_.reset();
    page_audio_stop(milliseconds(at));
}

}  // namespace zumplek
