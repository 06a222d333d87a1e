// Keys for the line editor in tests: given in bursts, as a pupil types them. Keys of one burst
// are already waiting in the keyboard buffer when the first of them is read; between bursts
// the editor has to wait. What the screen showed at every read is kept.
#pragma once

#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/line_input.hpp"
#include "screen_text.hpp"

namespace zumplek::testing {

inline KeyPress pressed(Key key, Modifiers modifiers = {}) {
    return KeyPress::pressed(key, modifiers);
}
inline KeyPress ctrl(Key key) {
    return KeyPress::pressed(key, {.ctrl = true});
}
inline KeyPress ctrl(char symbol) {
    return KeyPress::with_symbol(symbol, {.ctrl = true});
}
inline KeyPress alt(char symbol) {
    return KeyPress::with_symbol(symbol, {.alt = true});
}
inline const KeyPress ENTER = KeyPress::pressed(Key::enter);

// The keys that type the bytes of `cp437` (code page 437 already).
inline std::vector<KeyPress> typed(std::string_view cp437) {
    std::vector<KeyPress> keys;
    for (const char c : cp437) keys.push_back(KeyPress::typed(static_cast<std::uint8_t>(c)));
    return keys;
}

class ScriptedKeys final : public KeySource {
public:
    // What the screen showed when a key was read.
    struct Read {
        KeyPress key;
        bool waited;  // the editor found no key waiting and waited for this one
        int cursor_row;
        int cursor_column;
        std::uint8_t cell_at_cursor;  // the cursor mark shows here while the editor waits
        std::string cursor_row_text;
    };

    explicit ScriptedKeys(const ScreenState& screen) : screen_(screen) {}

    // Keys typed together, all waiting once the first is read.
    ScriptedKeys& burst(const std::vector<KeyPress>& keys) {
        if (!keys.empty()) bursts_.emplace_back(keys.begin(), keys.end());
        return *this;
    }
    // Keys typed one at a time, each after the editor has caught up.
    ScriptedKeys& slowly(const std::vector<KeyPress>& keys) {
        for (const KeyPress& key : keys) burst({key});
        return *this;
    }
    ScriptedKeys& slowly(const KeyPress& key) { return burst({key}); }

    bool key_waiting() override { return !bursts_.empty() && started_; }
    KeyPress next_key() override {
        if (bursts_.empty()) throw std::logic_error("the editor read more keys than were typed");
        const bool waited = !started_;
        started_ = true;
        const KeyPress key = bursts_.front().front();
        bursts_.front().pop_front();
        reads.push_back({key, waited, screen_.cursor_row, screen_.cursor_column,
                         cell_code(screen_, screen_.cursor_row, screen_.cursor_column),
                         row_text(screen_, screen_.cursor_row)});
        if (bursts_.front().empty()) {
            bursts_.pop_front();
            started_ = false;
        }
        return key;
    }
    void discard_waiting() override {
        for (const auto& burst : bursts_) discarded += burst.size();
        bursts_.clear();
    }

    bool all_read() const { return bursts_.empty(); }

    std::vector<Read> reads;
    std::size_t discarded = 0;

private:
    const ScreenState& screen_;
    std::deque<std::deque<KeyPress>> bursts_;
    bool started_ = false;  // the front burst's keys are in the keyboard buffer
};

struct CountingBell final : Bell {
    void ring() override { ++rings; }
    int rings = 0;
};

}  // namespace zumplek::testing
