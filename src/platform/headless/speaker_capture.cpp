/*
 * Program times become sample numbers through sample_at, and the renderer's output collects in
 * samples_ until write hands it all to write_wav.
 */
#include "platform/headless/speaker_capture.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/wav_file.hpp"

namespace zumplek {

SpeakerCapture::SpeakerCapture(std::string path) : path_(std::move(path)) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) {
        throw PlatformError("cannot write the sound capture " + path_ + ": " +
                            std::strerror(errno));
    }
    std::fclose(file);
}

void SpeakerCapture::play(const ToneSegment& tone) {
    renderer_.play(tone, sample_at(tone.run_start));
}

void SpeakerCapture::stop(Nanos at) {
    renderer_.stop(sample_at(at));
}

void SpeakerCapture::advance_to(Nanos now) {
    const std::int64_t target = sample_at(now);
    // A time already rendered adds nothing, which also keeps the difference positive before it
    // becomes a size. From position 480, a target of 960 appends 480 samples after the old ones,
    // so samples_ stays one unbroken timeline.
    if (target <= renderer_.position()) return;
    const auto count = static_cast<std::size_t>(target - renderer_.position());
    const std::size_t old_size = samples_.size();
    samples_.resize(old_size + count);
    renderer_.render(samples_.data() + old_size, count);
}

bool SpeakerCapture::write(Nanos end, std::string& error) {
    advance_to(end);
    return write_wav(path_, samples_, error);
}

}  // namespace zumplek
