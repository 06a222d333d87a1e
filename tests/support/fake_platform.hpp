// A platform for tests of the console: keys and quit requests arrive at given program times,
// the clock moves only when the console waits, and the speaker records what it was told.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek::testing {

class FakePlatform final : public Platform {
public:
    // A key (or a quit request) that arrives at program time `at`.
    void key_at(Nanos at, KeyPress key = KeyPress::typed('x')) {
        events_.push_back({at, InputEvent{InputEvent::Kind::key, key}});
    }
    void quit_at(Nanos at) { events_.push_back({at, InputEvent{InputEvent::Kind::quit, {}}}); }

    void present(const Frame&) override { ++frames_presented; }

    std::optional<InputEvent> wait_event(std::optional<Nanos> deadline) override {
        if (quit_given_) return InputEvent{InputEvent::Kind::quit, {}};
        if (!events_.empty() && (!deadline || events_.front().at <= *deadline)) {
            const Timed next = events_.front();
            events_.pop_front();
            if (next.at > now_) now_ = next.at;
            quit_given_ = next.event.kind == InputEvent::Kind::quit;
            return next.event;
        }
        if (!deadline) {  // nothing more will come: as when a script has run out
            quit_given_ = true;
            return InputEvent{InputEvent::Kind::quit, {}};
        }
        if (*deadline > now_) now_ = *deadline;
        return std::nullopt;
    }

    Nanos now() const override { return now_; }
    void speaker_play(const ToneSegment& tone) override { played.push_back(tone); }
    void speaker_stop(Nanos at) override { stops.push_back(at); }

    std::size_t events_left() const { return events_.size(); }

    int frames_presented = 0;
    std::vector<ToneSegment> played;
    std::vector<Nanos> stops;

private:
    struct Timed {
        Nanos at;
        InputEvent event;
    };
    std::deque<Timed> events_;
    Nanos now_{0};
    bool quit_given_ = false;
};

}  // namespace zumplek::testing
