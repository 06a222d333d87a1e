#include "platform/sdl/sdl_speaker.hpp"

#include <iostream>

#include "platform/wav_file.hpp"

namespace zumplek {

SdlSpeaker::SdlSpeaker(const ElapsedClock& clock, std::optional<std::string> capture_path)
    : clock_(clock), capture_path_(std::move(capture_path)) {
    // Room for a long session up front, so the audio callback seldom has to grow the capture.
    if (capture_path_) capture_.reserve(static_cast<std::size_t>(SAMPLE_RATE) * 60 * 15);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ZUMPLEK");  // the name sound settings show
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        audio_subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = SAMPLE_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = BUFFER_FRAMES;
        want.callback = &SdlSpeaker::audio_callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ != 0 && have.samples > 0) margin_ = have.samples;
    }
    if (device_ == 0) {
        std::cerr << "zumplek: no sound: " << SDL_GetError() << "; the drill runs silent\n";
        if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_subsystem_ = false;
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    } else if (capture_path_) {
        render_capture_until(sample_at(clock_.now()));
    }
    if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (capture_path_) {
        std::string error;
        if (!write_wav(*capture_path_, capture_, error)) std::cerr << "zumplek: " << error << '\n';
    }
}

void SdlSpeaker::audio_callback(void* self, Uint8* stream, int length) {
    auto& speaker = *static_cast<SdlSpeaker*>(self);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const auto count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    speaker.renderer_.render(samples, count);
    if (speaker.capture_path_)
        speaker.capture_.insert(speaker.capture_.end(), samples, samples + count);
}

void SdlSpeaker::render_capture_until(std::int64_t sample) {
    const std::int64_t count = sample - renderer_.position();
    if (count <= 0) return;
    const std::size_t old_size = capture_.size();
    capture_.resize(old_size + static_cast<std::size_t>(count));
    renderer_.render(capture_.data() + old_size, static_cast<std::size_t>(count));
}

void SdlSpeaker::play(const ToneSegment& tone) {
    const bool new_run = !run_open_ || tone.run_start != run_start_;
    if (device_ != 0) {
        SDL_LockAudioDevice(device_);
        if (new_run) run_start_sample_ = renderer_.position() + margin_;
        renderer_.play(tone, run_start_sample_);
        SDL_UnlockAudioDevice(device_);
    } else if (capture_path_) {
        if (new_run) {
            // Everything before the new run is settled: render it, so the renderer holds
            // only the tones still to come.
            run_start_sample_ = sample_at(tone.run_start);
            render_capture_until(run_start_sample_);
        }
        renderer_.play(tone, run_start_sample_);
    }
    run_open_ = true;
    run_start_ = tone.run_start;
}

void SdlSpeaker::stop(Nanos at) {
    if (device_ != 0) {
        SDL_LockAudioDevice(device_);
        renderer_.stop(renderer_.position());
        SDL_UnlockAudioDevice(device_);
    } else if (capture_path_) {
        const std::int64_t sample = sample_at(at);
        render_capture_until(sample);
        renderer_.stop(sample);
    }
    run_open_ = false;
}

}  // namespace zumplek
