#include "platform/headless/headless_platform.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/files/redirected_input.hpp"
#include "platform/files/termination_signals.hpp"
#include "platform/headless/png_image.hpp"
#include "platform/sound/speaker_capture.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr Nanos CAPTURE_STEP = std::chrono::seconds(1);

// Plays the script (script.hpp gives its rules) on a virtual clock: time passes only through
// `wait` lines and the program's own waits up to a deadline.
class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(HeadlessOptions options) : script_(std::move(options.script)) {
        if (options.audio_out) capture_.emplace(*options.audio_out, options.volume);
        if (options.input_fd) input_.emplace(*options.input_fd);
    }

    void finish() override {
        if (!capture_) return;
        std::string error;
        if (!capture_->write(now_, error)) throw PlatformError(error);
    }

    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    void present(const Frame& frame) override { frame_ = frame; }

    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        if (quit_ || signals_.requested()) return quit();
        if (!pending_.empty()) return next_key();
        if (deadline) {
            if (*deadline > now_) advance_to(*deadline);
            return std::nullopt;
        }
        if (input_) return await_input();
        while (pending_.empty()) {
            if (signals_.requested()) return quit();
            if (next_line_ == script_.lines.size()) {
                const std::string ended =
                    tr_fill("the script {file} has ended; closing as if the window were closed",
                            {{"file", script_.file_name}});
                ::fprintf(stderr, "zumplek: %s\n",
                          ended.c_str());  // libintl.h on Windows makes it its own
                return quit();
            }
            run(script_.lines[next_line_++]);
        }
        return next_key();
    }

    Nanos now() const override { return now_; }

    void speaker_play(const ToneSegment& tone) override {
        if (capture_) capture_->play(tone);
    }

    void speaker_stop(Nanos at) override {
        if (capture_) capture_->stop(at);
    }

private:
    InputEvent quit() {
        quit_ = true;
        return InputEvent{InputEvent::Kind::quit, {}};
    }

    InputEvent next_key() {
        const KeyPress key = pending_.front();
        pending_.pop_front();
        return InputEvent{InputEvent::Kind::key, key};
    }

    // A key from redirected input: one read once it is readable, asleep meanwhile (in poll())
    // with the termination signals; the virtual clock stands still.
    InputEvent await_input() {
        while (pending_.empty()) {
            if (input_->ended()) return InputEvent{InputEvent::Kind::input_ended, {}};
            const InputWait wait = wait_for_input(input_->fd(), signals_.requested_fd());
            if (signals_.requested()) return quit();
            // Readable, ended or failed: the read tells which (a failed read ends the input as
            // its end does).
            if (wait == InputWait::read) input_->read_into(pending_);
        }
        return next_key();
    }

    // A capture renders the time passed sample by sample: a second at a time, so that a
    // termination signal ends even hours of waiting at once (the capture then ends there).
    void advance_to(Nanos t) {
        if (!capture_) {
            now_ = t;
            return;
        }
        capture_->check_room(t);
        while (now_ < t && !signals_.requested()) {
            now_ = std::min(t, now_ + CAPTURE_STEP);
            capture_->advance_to(now_);
        }
    }

    void run(const ScriptLine& line) {
        std::visit(
            [this, &line](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, ScriptKeys>) {
                    pending_.insert(pending_.end(), s.keys.begin(), s.keys.end());
                } else if constexpr (std::is_same_v<S, ScriptWait>) {
                    advance_to(now_ + s.duration);
                } else {
                    snapshot(s.path, line.line_number);
                }
            },
            line.step);
    }

    // A failure names the script's line as well as the file.
    void snapshot(const std::string& path, std::int64_t line_number) const {
        std::string error;
        if (!write_frame_png(frame_, path, error)) {
            throw PlatformError(script_.file_name + ":" + std::to_string(line_number) + ": " +
                                error);
        }
    }

    TerminationSignals signals_;
    Script script_;
    std::size_t next_line_ = 0;
    std::deque<KeyPress> pending_;
    Nanos now_{0};
    Frame frame_{};  // the last frame presented; all black before the first
    std::optional<SpeakerCapture> capture_;
    std::optional<RedirectedInput> input_;
    bool quit_ = false;
};

}  // namespace

std::unique_ptr<Platform> make_headless_platform(HeadlessOptions options) {
    return std::make_unique<HeadlessPlatform>(std::move(options));
}

}  // namespace zumplek
