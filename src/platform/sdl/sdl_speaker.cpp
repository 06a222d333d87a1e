#include "platform/sdl/sdl_speaker.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <utility>

#include "text/translation.hpp"

namespace zumplek {

namespace {

void no_sound_warning() {
    std::cerr << "zumplek: "
              << tr_fill("no sound: {cause}; the drill runs silent", {{"cause", SDL_GetError()}})
              << '\n';
}

}  // namespace

SdlSpeaker::SdlSpeaker(const ElapsedClock& clock, SpeakerOptions options, SdlTrace& trace)
    : clock_(clock), trace_(trace) {
    live_.set_volume(options.volume);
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
    if (options.capture_path) {
        capture_ = true;
        if (had_device_) {
            std::string error;
            // TRANSLATORS: comes before the file's name in "cannot write {file}: {cause}".
            if (!device_capture_.open(*options.capture_path, error, tr("the sound capture"))) {
                throw PlatformError(error);
            }
            ring_ = std::make_unique<SampleRing<1 << 17>>();
        } else {
            clock_capture_.emplace(*options.capture_path, options.volume);
        }
    }
    last_sound_ = clock_.now();
    next_capture_ = last_sound_ + CAPTURE_EVERY;
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    trace_first_sound();
    if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::finish_capture() {
    if (!capture_) return;
    capture_ = false;
    if (device_ != 0) {
        close_device();  // the callback adds nothing more; what it gave is in the file
    } else if (had_device_) {
        pad_capture_to(clock_.now());
    }
    std::string error;
    if (clock_capture_) {
        const bool written = clock_capture_->write(clock_.now(), error);
        clock_capture_.reset();
        if (!written) throw PlatformError(error);
        return;
    }
    ring_.reset();  // the device is closed: no callback reads it
    if (!device_capture_.finish(error)) throw PlatformError(error);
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
    live_.device_opened(have.samples > 0 ? have.samples : BUFFER_FRAMES);
    return true;
}

void SdlSpeaker::close_device() {
    SDL_CloseAudioDevice(device_);  // the audio thread has ended when this returns
    device_ = 0;
    drain_capture();
    closed_at_ = clock_.now();
}

void SdlSpeaker::drain_capture() {
    if (!ring_) return;
    ring_->drain([&](const std::int16_t* samples, std::size_t count) {
        device_capture_.append(samples, count);
    });
    // Should the program have been held so long that the ring overflowed, the capture keeps
    // its timeline with silence where the samples were lost.
    static constexpr std::array<std::int16_t, 1024> SILENCE{};
    for (std::size_t lost = ring_->take_lost(); lost > 0;) {
        const std::size_t chunk = std::min(lost, SILENCE.size());
        device_capture_.append(SILENCE.data(), chunk);
        lost -= chunk;
    }
}

void SdlSpeaker::pad_capture_to(Nanos now) {
    if (!ring_) return;
    static constexpr std::array<std::int16_t, 1024> SILENCE{};
    std::int64_t count = sample_at(now) - sample_at(closed_at_);
    while (count > 0) {
        const auto chunk = std::min(count, static_cast<std::int64_t>(SILENCE.size()));
        device_capture_.append(SILENCE.data(), static_cast<std::size_t>(chunk));
        count -= chunk;
    }
    closed_at_ = now;
}

void SdlSpeaker::trace_first_sound() {
    const std::int64_t sound_ns = first_sound_ns_.exchange(0);
    if (sound_ns != 0) trace_.tone_sounded(run_key_ns_, sound_ns, run_opened_);
}

std::optional<Nanos> SdlSpeaker::next_deadline() const {
    if (device_ == 0) return std::nullopt;
    const Nanos close_at = last_sound_ + IDLE_CLOSE;
    return ring_ ? std::min(close_at, next_capture_) : close_at;
}

void SdlSpeaker::at_deadline() {
    if (device_ == 0) return;
    const Nanos now = clock_.now();
    drain_capture();
    trace_first_sound();
    next_capture_ = now + CAPTURE_EVERY;
    if (now < last_sound_ + IDLE_CLOSE) return;
    SDL_LockAudioDevice(device_);
    const bool quiet = live_.quiet();
    SDL_UnlockAudioDevice(device_);
    if (quiet) {
        close_device();
    } else {
        last_sound_ = now;
    }
}

void SdlSpeaker::audio_callback(void* self, Uint8* stream, int length) {
    // The audio thread: renders, copies into the ring, and notes the time of a run's first
    // sound; nothing here allocates, locks or waits.
    auto& speaker = *static_cast<SdlSpeaker*>(self);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const auto count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    const bool began = speaker.live_.render(samples, count);
    if (speaker.ring_) speaker.ring_->push(samples, count);
    if (began) speaker.first_sound_ns_.store(monotonic_ns());
}

void SdlSpeaker::play(const ToneSegment& tone) {
    if (clock_capture_) clock_capture_->play(tone);
    if (!sound_) return;
    const bool opening = device_ == 0;
    if (opening) {
        // Opened again after a quiet spell: the capture is silent for the time it was closed.
        pad_capture_to(clock_.now());
        if (!open_device()) {
            no_sound_warning();
            sound_ = false;  // the capture stays silent from here on, as the speaker is
            closed_at_ = clock_.now();
            return;
        }
        next_capture_ = clock_.now() + CAPTURE_EVERY;
    }
    last_sound_ = clock_.now();
    trace_first_sound();
    SDL_LockAudioDevice(device_);
    const bool new_run = live_.play(tone);
    SDL_UnlockAudioDevice(device_);
    if (new_run) {
        run_key_ns_ = trace_.last_key_ns();
        run_opened_ = opening;
    }
    if (opening) SDL_PauseAudioDevice(device_, 0);
}

void SdlSpeaker::stop(Nanos at) {
    if (clock_capture_) clock_capture_->stop(at);
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    live_.stop();
    SDL_UnlockAudioDevice(device_);
}

}  // namespace zumplek
