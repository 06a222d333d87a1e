// The speaker in the page: each tone rendered by the native program's tone renderer (the same
// band-limited square wave, the same sample boundaries at 48,000 Hz) and handed to Web Audio as
// a buffer that starts exactly where the one before it ended. With no audio (before the
// page's first key or click, or without a sound device) the buffers are dropped; the drill's
// timing never depends on them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.hpp"
#include "platform/sound/tone_renderer.hpp"

namespace zumplek {

class WebSpeaker {
public:
    explicit WebSpeaker(int volume) : volume_(volume) {}
    void play(const ToneSegment& tone);
    void stop(Nanos at);

private:
    int volume_;                      // 0..100, as the tone renderer takes it
    std::optional<Nanos> run_start_;  // the run being played, if any
    ToneRenderer renderer_;           // samples counted from the run's start
    std::vector<std::int16_t> pcm_;   // the renderer's samples of the tone being given
    std::vector<float> samples_;      // the same as Web Audio takes them
};

}  // namespace zumplek
