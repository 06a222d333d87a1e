#include "platform/sdl/sdl_speaker.hpp"

#include <iostream>
#include <utility>

#include "platform/wav_file.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

void no_sound_warning() {
    std::cerr << "zumplek: "
              << tr_fill("no sound: {cause}; the drill runs silent", {{"cause", SDL_GetError()}})
              << '\n';
}

}  // namespace

SdlSpeaker::SdlSpeaker(const ElapsedClock& clock, std::optional<std::string> capture_path)
    : clock_(clock), capture_path_(std::move(capture_path)) {
    // Room for a long session up front, so the audio callback seldom has to grow the capture.
    if (capture_path_) capture_.reserve(static_cast<std::size_t>(SAMPLE_RATE) * 60 * 15);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ZUMPLEK");  // the name sound settings show
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        audio_subsystem_ = true;
        sound_ = had_device_ = open_device();
    }
    if (!sound_) {
        no_sound_warning();
        if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_subsystem_ = false;
    }
    last_sound_ = clock_.now();
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::finish_capture() {
    if (!capture_path_) return;
    if (device_ != 0) {
        close_device();  // the callback adds nothing more to the capture
    } else if (had_device_) {
        pad_capture_to(clock_.now());
    } else {
        render_capture_until(sample_at(clock_.now()));
    }
    std::string error;
    const std::string path = *std::exchange(capture_path_, std::nullopt);
    if (!write_wav(path, capture_, error, tr("the sound capture"))) throw PlatformError(error);
}

bool SdlSpeaker::open_device() {
    SDL_AudioSpec want{};
    want.freq = SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = BUFFER_FRAMES;
    want.callback = &SdlSpeaker::audio_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    if (have.samples > 0) margin_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlSpeaker::close_device() {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    closed_at_ = clock_.now();
    run_open_ = false;  // the next tone starts a run on the device opened anew
}

void SdlSpeaker::pad_capture_to(Nanos now) {
    if (!capture_path_) return;
    const std::int64_t count = sample_at(now) - sample_at(closed_at_);
    if (count > 0) capture_.insert(capture_.end(), static_cast<std::size_t>(count), 0);
    closed_at_ = now;
}

std::optional<Nanos> SdlSpeaker::close_deadline() const {
    if (device_ == 0) return std::nullopt;
    return last_sound_ + IDLE_CLOSE;
}

void SdlSpeaker::close_if_quiet() {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    const bool quiet = renderer_.quiet();
    SDL_UnlockAudioDevice(device_);
    if (quiet) {
        close_device();
    } else {
        last_sound_ = clock_.now();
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
    if (sound_ && device_ == 0) {
        // Opened again after a quiet spell: the capture is silent for the time it was closed.
        pad_capture_to(clock_.now());
        if (!open_device()) {
            no_sound_warning();
            sound_ = false;  // the capture stays silent from here on, as the speaker is
        }
    }
    if (device_ != 0) {
        last_sound_ = clock_.now();
        SDL_LockAudioDevice(device_);
        if (new_run) run_start_sample_ = renderer_.position() + margin_;
        renderer_.play(tone, run_start_sample_);
        SDL_UnlockAudioDevice(device_);
    } else if (!had_device_ && capture_path_) {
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
    } else if (!had_device_ && capture_path_) {
        const std::int64_t sample = sample_at(at);
        render_capture_until(sample);
        renderer_.stop(sample);
    }
    run_open_ = false;
}

}  // namespace zumplek
