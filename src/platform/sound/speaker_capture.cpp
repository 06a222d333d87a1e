#include "platform/sound/speaker_capture.hpp"

#include <algorithm>
#include <utility>

#include "text/translation.hpp"

namespace zumplek {

SpeakerCapture::SpeakerCapture(std::string path, int volume) : path_(std::move(path)) {
    renderer_.set_volume(volume);
    std::string error;
    // TRANSLATORS: comes before the file's name in "cannot write {file}: {cause}".
    if (!file_.open(path_, error, tr("the sound capture"))) throw PlatformError(error);
}

void SpeakerCapture::play(const ToneSegment& tone) {
    advance_to(tone.run_start);
    renderer_.play(tone, sample_at(tone.run_start));
}

void SpeakerCapture::stop(Nanos at) {
    advance_to(at);
    renderer_.stop(sample_at(at));
}

void SpeakerCapture::advance_to(Nanos now) {
    const std::int64_t target = sample_at(now);
    // Rendered a block at a time straight into the file, so a long session holds no samples.
    while (renderer_.position() < target) {
        const auto count =
            std::min(block_.size(), static_cast<std::size_t>(target - renderer_.position()));
        renderer_.render(block_.data(), count);
        file_.append(block_.data(), count);
        // A full disk ends the run now, not after the rest of the session.
        if (!file_.failure().empty()) throw PlatformError(file_.failure());
    }
}

void SpeakerCapture::check_room(Nanos until) const {
    if (static_cast<std::uint64_t>(sample_at(until)) > WavWriter::longest()) {
        throw PlatformError(tr_fill("cannot write {file}: {cause}",
                                    {{"file", std::string(tr("the sound capture")) + " " + path_},
                                     {"cause", WavWriter::too_long_text()}}));
    }
}

bool SpeakerCapture::write(Nanos end, std::string& error) {
    advance_to(end);
    return file_.finish(error);
}

}  // namespace zumplek
